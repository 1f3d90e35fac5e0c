#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>

// Process-wide values and small helpers that many modules need and none owns. The values are
// set on the user-interface thread during start-up and read everywhere afterwards.

// ---- identity (set once at start-up) ----
extern QString LocalHostName;
extern QString LocalAddress;   // dotted IPv4; --address overrides it
extern QString LocalMac;
extern QString UserFolderName; // copy of LocalAddress, set when the core port is bound
extern QString OwnSign;        // set when the contact store is loaded

// ---- folders ----
// ProgramFolder: where the executable and the shipped files (Skins/, Images/, sound/) are.
// HomeFolder: where UserData/ and the program settings file are: the program folder, or
// --home / TELMIR_HOME.
extern QString ProgramFolder;
extern QString HomeFolder;
QString UserDataFolder();     // HomeFolder/UserData
QString UserFolder();         // UserDataFolder()/UserFolderName
QString UserImagesFolder();   // UserFolder()/images
QString ProgramSettingsFile(); // beside the executable (or HomeFolder/telmir.xml with --home)

// ---- process-wide lists ----
extern QStringList AutoReplyList;    // message.txt
extern QStringList QuickReplyList;   // quickmsg.txt
extern QStringList SubnetList;       // IPBound.txt
extern QStringList LogList;          // log.txt, ./system.log; use WriteLog/LogSnapshot from threads
extern QStringList EmoticonList;     // basepic.txt
extern QStringList CharPictureList;  // charpic.txt

// ---- font format ----
enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
struct TFontFormat {
    QString Name = QStringLiteral("宋体");
    QString Color = QStringLiteral("clBlack");
    QString Style = QStringLiteral("0000"); // bold, italic, underline, strike-out
    int Size = 9;
    bool operator==(const TFontFormat&) const = default;
};
TFontFormat DefaultFontFormat();
QString StyleText(unsigned styles);
// Four "0"/"1" characters back to styles; false (no style) for any other length.
bool StyleFromText(const QString& text, unsigned& styles);
// Colour 0x00BBGGRR as its name ("clRed") or "$00BBGGRR".
QString ColorText(std::uint32_t color);
// A name (any case), "$" hexadecimal or decimal; false when it is none of these.
bool ColorFromText(const QString& text, std::uint32_t& color);

// ---- settings (defaults here; loaded and saved by the configuration module) ----
struct TSettings {
    // program settings file
    int core_port = 6810;
    bool runmini = false;
    int mainfrm_left = 0;
    int mainfrm_top = 0;
    // userconfig.xml
    bool newmsgpopup = false;
    bool pressentersend = false;
    bool AllowPlaywave = false;
    bool filevention = false;
    bool closetomin = false;
    bool newpictext = false;
    int auto_status = 1;
    int status_outtime = 0;
    bool allow_auto_status = false;
    bool showonline = false;
    bool showupdownhint = false;
    int systemkey = 0;
    int bosskey = 0;
    int video_index = 0;
    int audio_index = 0;
    int mic_index = 0;
    QString revertmsg = QStringLiteral("你好，我现在有事不在，一会儿再和你联系");
    QString ClientMsgWave, SystemMsgWave, NewFirendWave, GroupMsgWave;
    QString DefaultSaveDir; // set at start-up to the user's home folder
    QString DefaultOpenDir;
    TFontFormat Font;
    // not stored in either file
    bool AutoHideDocked = false;
    bool StartWithSystem = false;
};
extern TSettings Settings;

// ---- texts ----
QString StatusName(int status);                 // "在线" "离开" "隐身" "下线"
QString SizeText(qint64 bytes, bool parenthesised = false);
QString ShortenName(const QString& text, int widthPixels);
QString CutText(const QString& text, int maxLength);

// Date-time texts: written "yyyy-MM-dd HH:mm:ss"; read leniently (single-digit hours,
// no seconds, "/" separators, a date alone). An unreadable text gives an invalid QDateTime.
QString DateTimeText(const QDateTime& moment);
QDateTime ParseDateTimeText(const QString& text);
// Days since 1899-12-30 with the time of day as fraction (store and friend-information dates).
double DateTimeToDays(const QDateTime& moment);
QDateTime DaysToDateTime(double days);

// ---- files and addresses ----
qint64 FileSizeOf(const QString& path);
void EnsureFolder(const QString& path);
bool IsIPv4(const QString& text);
QString SubnetPrefix(const QString& address);
void AddOwnSubnet(const QString& address);
// Appends the full path of every file in the folder of `path` (everything up to the last
// separator), then, when recursive, of every subfolder, depth first.
void FindFiles(const QString& path, QStringList& list, bool recursive);

// ---- log ----
// Appends "hh:mm:ss message" to the program log (written to log.txt at exit). Any thread.
// Control characters in the message are escaped (EscapeLogText), so a peer's text can never
// split an entry or hide one.
void WriteLog(const QString& message);
QStringList LogSnapshot(); // the log lines so far, any thread
// Backslash, CR, LF and tab as \\ \r \n \t; other control characters as \x{hex}.
QString EscapeLogText(const QString& text);
void ClearLog();
// The log keeps its newest lines only.
inline constexpr qsizetype MaxLogLines = 10000;

// Process start: defaults, identity (LocalAddress from addressOverride when given), empty lists.
void InitShare(const QString& addressOverride = QString());
