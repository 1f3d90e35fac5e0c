/*
 * Moves setting values between their variables and the texts of a settings XML document. A
 * SettingKey points at a bool, int or QString variable, and the conversions dispatch on which one
 * it holds. Reading and writing use an element value for a key without a group and an attribute of
 * the group element otherwise.
 */
#include "store/setting_values.h"

#include "codec/xml_record.h"
#include "store/data_notices.h"
#include "store/store_file.h"

#include <QFile>
#include <QFileInfo>

namespace telmir {

namespace {

bool parseInteger(const QString& text, int& value)
{
    bool ok = false;
    // Base 10 after trimming: " 12 " gives 12, while "0x1F" or "12a" fail and leave the value
    // untouched.
    const int parsed = text.trimmed().toInt(&ok, 10);
    if (ok)
        value = parsed;
    return ok;
}

bool parseBoolean(const QString& text, bool& value)
{
    const QString trimmed = text.trimmed();
    // "TRUE" or "false" match in any case; any other text must be an integer, so "2" is true, "0"
    // false and "yes" fails.
    if (trimmed.compare(u"true", Qt::CaseInsensitive) == 0 || trimmed.compare(u"false", Qt::CaseInsensitive) == 0) {
        value = trimmed.compare(u"true", Qt::CaseInsensitive) == 0;
        return true;
    }
    int number = 0;
    if (!parseInteger(trimmed, number))
        return false;
    value = number != 0;
    return true;
}

} // namespace

QString settingText(const SettingKey& key)
{
    if (auto* flag = std::get_if<bool*>(&key.value))
        return **flag ? QStringLiteral("True") : QStringLiteral("False");
    if (auto* number = std::get_if<int*>(&key.value))
        return QString::number(**number);
    return *std::get<QString*>(key.value);
}

bool setSettingFromText(const SettingKey& key, const QString& text)
{
    if (auto* flag = std::get_if<bool*>(&key.value))
        return parseBoolean(text, **flag);
    if (auto* number = std::get_if<int*>(&key.value))
        return parseInteger(text, **number);
    *std::get<QString*>(key.value) = text;
    return true;
}

QString readSettingText(const QString& document, const SettingKey& key)
{
    if (!key.group.isEmpty())
        return getXmlAttribute(document, key.group, key.name);
    try {
        return getXmlValue(document, key.name);
    } catch (const XmlError&) {
        return QString(); // an element holding elements: as good as missing
    }
}

void writeSetting(QString& document, const SettingKey& key)
{
    if (key.group.isEmpty())
        setXmlValue(document, key.name, settingText(key));
    else
        setXmlAttribute(document, key.group, key.name, settingText(key));
}

bool loadSettingsDocument(const QString& path, QString& document)
{
    if (!QFileInfo::exists(path))
        return false;
    // An existing file that does not load is either not openable or not parseable; reopening it
    // tells which. One that cannot be opened stays in place and is noted, and one that opens is
    // moved aside.
    if (loadXmlFile(path, document))
        return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        noteDataNotice({DataNotice::Kind::Unreadable, path, {}, 0, file.errorString()});
    else
        keepFileAside(path);
    return false;
}

} // namespace telmir
