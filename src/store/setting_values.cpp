#include "store/setting_values.h"

#include "codec/xml_record.h"
#include "store/store_file.h"

#include <QFileInfo>

namespace {

bool ParseInteger(const QString& text, int& value)
{
    bool ok = false;
    const int parsed = text.trimmed().toInt(&ok, 10);
    if (ok)
        value = parsed;
    return ok;
}

bool ParseBoolean(const QString& text, bool& value)
{
    const QString trimmed = text.trimmed();
    if (trimmed.compare(u"true", Qt::CaseInsensitive) == 0 || trimmed.compare(u"false", Qt::CaseInsensitive) == 0) {
        value = trimmed.compare(u"true", Qt::CaseInsensitive) == 0;
        return true;
    }
    int number = 0;
    if (!ParseInteger(trimmed, number))
        return false;
    value = number != 0;
    return true;
}

} // namespace

QString SettingText(const TSettingKey& key)
{
    if (auto* flag = std::get_if<bool*>(&key.value))
        return **flag ? QStringLiteral("True") : QStringLiteral("False");
    if (auto* number = std::get_if<int*>(&key.value))
        return QString::number(**number);
    return *std::get<QString*>(key.value);
}

bool SetSettingFromText(const TSettingKey& key, const QString& text)
{
    if (auto* flag = std::get_if<bool*>(&key.value))
        return ParseBoolean(text, **flag);
    if (auto* number = std::get_if<int*>(&key.value))
        return ParseInteger(text, **number);
    *std::get<QString*>(key.value) = text;
    return true;
}

QString ReadSettingText(const QString& document, const TSettingKey& key)
{
    if (!key.group.isEmpty())
        return GetXmlAttribute(document, key.group, key.name);
    try {
        return GetXmlValue(document, key.name);
    } catch (const TXmlError&) {
        return QString(); // an element holding elements: as good as missing
    }
}

void WriteSetting(QString& document, const TSettingKey& key)
{
    if (key.group.isEmpty())
        SetXmlValue(document, key.name, SettingText(key));
    else
        SetXmlAttribute(document, key.group, key.name, SettingText(key));
}

bool LoadSettingsDocument(const QString& path, QString& document)
{
    if (!QFileInfo::exists(path))
        return false;
    if (LoadXmlFile(path, document))
        return true;
    KeepFileAside(path);
    return false;
}
