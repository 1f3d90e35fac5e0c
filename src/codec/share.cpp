/*
 * Defines the process-wide values declared in share.h and derives the user folders from the home
 * folder. initShare resets all of them to their start-up state.
 */
#include "share.h"

#include "identity.h"

#include <QCoreApplication>
#include <QDir>

namespace telmir {

QString localHostName;
QString localAddress;
OwnAddressChoice ownAddressChoice;
QString localMac;
QString userFolderName;
QString ownSign;

QString programFolder;
QString homeFolder;

QStringList autoReplyList;
QStringList quickReplyList;
QStringList subnetList;
QStringList logList;
QStringList emoticonList;
QStringList charPictureList;

Settings settings;

namespace {

// Before main() has set the folders (tests, tools) the executable's folder serves.
QString effectiveHomeFolder()
{
    // The home folder wins, then the program folder, then the executable's folder when an
    // application object exists, else the working directory.
    if (!homeFolder.isEmpty())
        return homeFolder;
    if (!programFolder.isEmpty())
        return programFolder;
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
}

} // namespace

QString userDataFolder() { return effectiveHomeFolder() + QStringLiteral("/UserData"); }

// Before userFolderName is set, this path ends in "UserData/".
QString userFolder() { return userDataFolder() + u'/' + userFolderName; }

QString userImagesFolder() { return userFolder() + QStringLiteral("/images"); }

QString programSettingsFile()
{
    // The executable is "telmir", so its settings file is telmir.xml beside it; --home moves
    // it along with the data.
    return effectiveHomeFolder() + QStringLiteral("/telmir.xml");
}

void initShare(const QString& addressOverride)
{
    settings = Settings();
    settings.defaultSaveDir = QDir::homePath();

    // The host name is read before the address choice, which may resolve it.
    localHostName = readLocalHostName();
    ownAddressChoice = addressOverride.isEmpty() ? currentOwnAddressChoice(localHostName)
                                                 : OwnAddressChoice {addressOverride, OwnAddressSource::Given, {}};
    localAddress = ownAddressChoice.address;
    // The MAC is looked up from the chosen address, so this must follow it.
    localMac = macOfAddress(localAddress);
    userFolderName.clear();
    ownSign.clear();

    autoReplyList.clear();
    quickReplyList.clear();
    subnetList.clear();
    emoticonList.clear();
    charPictureList.clear();
    // Unlike the lists cleared above, the log is cleared through clearLog, which takes the log
    // lock.
    clearLog();
}

} // namespace telmir
