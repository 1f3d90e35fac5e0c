#pragma once
#include <QString>
#include <variant>

namespace telmir {

// One key of a settings file and the value it stands for.
struct SettingKey {
    QString group; // the element whose attribute holds the value; empty for a top-level key
    QString name;
    std::variant<bool*, int*, QString*> value;
};

// Texts of setting values as the settings files hold them: "True"/"False", decimal integers.
QString settingText(const SettingKey& key);
// Converts and stores the text; false (value untouched) when it does not convert. Booleans
// are "True"/"False" in any letter case or an integer (non-zero is true).
bool setSettingFromText(const SettingKey& key, const QString& text);

// Reads the key's text from a settings document (empty when missing or not plain text),
// or writes it there.
QString readSettingText(const QString& document, const SettingKey& key);
void writeSetting(QString& document, const SettingKey& key);

// Reads a settings document. False when the file is missing, or does not parse: such a file
// is kept aside so that the next save does not write over it.
bool loadSettingsDocument(const QString& path, QString& document);

} // namespace telmir
