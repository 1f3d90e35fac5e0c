#include "share.h"

#include "identity.h"

#include <QCoreApplication>
#include <QDir>

QString LocalHostName;
QString LocalAddress;
QString LocalMac;
QString UserFolderName;
QString OwnSign;

QString ProgramFolder;
QString HomeFolder;

QStringList AutoReplyList;
QStringList QuickReplyList;
QStringList SubnetList;
QStringList LogList;
QStringList EmoticonList;
QStringList CharPictureList;

TSettings Settings;

namespace {

// Before main() has set the folders (tests, tools) the executable's folder serves.
QString EffectiveHomeFolder()
{
    if (!HomeFolder.isEmpty())
        return HomeFolder;
    if (!ProgramFolder.isEmpty())
        return ProgramFolder;
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
}

} // namespace

QString UserDataFolder()
{
    return EffectiveHomeFolder() + QStringLiteral("/UserData");
}

QString UserFolder()
{
    return UserDataFolder() + u'/' + UserFolderName;
}

QString UserImagesFolder()
{
    return UserFolder() + QStringLiteral("/images");
}

QString ProgramSettingsFile()
{
    // The executable is "telmir", so its settings file is telmir.xml beside it; --home moves
    // it along with the data.
    return EffectiveHomeFolder() + QStringLiteral("/telmir.xml");
}

void InitShare(const QString& addressOverride)
{
    Settings = TSettings();
    Settings.DefaultSaveDir = QDir::homePath();

    LocalHostName = ReadLocalHostName();
    LocalAddress = addressOverride.isEmpty() ? ResolveLocalAddress(LocalHostName) : addressOverride;
    LocalMac = MacOfAddress(LocalAddress);
    UserFolderName.clear();
    OwnSign.clear();

    AutoReplyList.clear();
    QuickReplyList.clear();
    SubnetList.clear();
    EmoticonList.clear();
    CharPictureList.clear();
    ClearLog();
}
