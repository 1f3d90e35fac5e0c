#include "store/autostart_entry.h"

#include "codec/share.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

const QString EntryName = QStringLiteral("Fernwick");

// The Exec value: the path quoted, with the characters that are special inside quotes escaped.
QString ExecValue(const QString& executable)
{
    QString quoted;
    for (const QChar c : executable) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    // In a desktop entry a backslash must itself be escaped once more, and "%" doubled.
    quoted.replace(u'\\', QStringLiteral("\\\\")).replace(u'%', QStringLiteral("%%"));
    return u'"' + quoted + u'"';
}

QString EntryText(const QString& executable)
{
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=%1\n"
                          "Exec=%2\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(EntryName, ExecValue(executable));
}

} // namespace

QString AutostartEntryFile()
{
    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (configHome.isEmpty() || QDir::isRelativePath(configHome))
        configHome = QDir::homePath() + QStringLiteral("/.config");
    return configHome + QStringLiteral("/autostart/") + EntryName + QStringLiteral(".desktop");
}

bool AutostartEntryExists(const QString& executable)
{
    QFile file(AutostartEntryFile());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return QString::fromUtf8(file.readAll()).split(u'\n').contains(QStringLiteral("Exec=") + ExecValue(executable));
}

bool UpdateRunKey(const QString& executable)
{
    const QString path = AutostartEntryFile();
    QFile::remove(path);
    if (!Settings.StartWithSystem)
        return true;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    const QByteArray text = EntryText(executable).toUtf8();
    if (file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit())
        return true;
    WriteLog(QStringLiteral("Failed to set data for '%1'").arg(EntryName));
    return false;
}
