/*
 * Writes, finds and removes the XDG autostart entry that starts the executable with the desktop
 * session. autostartEntryFile resolves where the entry lives, and execValue quotes the path for
 * the Exec key. updateRunKey always removes the old file, then writes a new one from entryText
 * only when starting with the system is on.
 */
#include "store/autostart_entry.h"

#include "codec/share.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace telmir {

namespace {

const QString EntryName = QStringLiteral("Fernwick");

// The Exec value: the path quoted, with the characters that are special inside quotes escaped.
QString execValue(const QString& executable)
{
    QString quoted;
    for (const QChar c : executable) {
        // Escapes the characters that stay special inside a quoted argument: /opt/a$b becomes
        // /opt/a\$b.
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    // In a desktop entry a backslash must itself be escaped once more, and "%" doubled.
    quoted.replace(u'\\', QStringLiteral("\\\\")).replace(u'%', QStringLiteral("%%"));
    return u'"' + quoted + u'"';
}

QString entryText(const QString& executable)
{
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=%1\n"
                          "Exec=%2\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(EntryName, execValue(executable));
}

} // namespace

QString autostartEntryFile()
{
    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, as the XDG base-directory spec requires.
    if (configHome.isEmpty() || QDir::isRelativePath(configHome))
        configHome = QDir::homePath() + QStringLiteral("/.config");
    return configHome + QStringLiteral("/autostart/") + EntryName + QStringLiteral(".desktop");
}

bool autostartEntryExists(const QString& executable)
{
    QFile file(autostartEntryFile());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Matches a whole line, so an entry for another path, or quoted differently, counts as absent.
    return QString::fromUtf8(file.readAll()).split(u'\n').contains(QStringLiteral("Exec=") + execValue(executable));
}

bool updateRunKey(const QString& executable)
{
    const QString path = autostartEntryFile();
    // Removed in both cases, so turning the setting off leaves no entry.
    QFile::remove(path);
    if (!settings.startWithSystem)
        return true;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    const QByteArray text = entryText(executable).toUtf8();
    // QSaveFile puts the file in place only on commit, so a failed write leaves no partial entry
    // at the path.
    if (file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit())
        return true;
    writeLog(QStringLiteral("Failed to set data for '%1'").arg(EntryName));
    return false;
}

} // namespace telmir
