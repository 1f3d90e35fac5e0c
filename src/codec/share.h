#pragma once
#include "codec/own_address.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace telmir {

// process-wide values and small helpers that many modules need and none owns. The values are
// set on the user-interface thread during start-up and read everywhere afterwards.

// ---- identity (set once at start-up; the address follows the machine's when not given) ----
extern QString localHostName;
extern QString localAddress;              // dotted IPv4; --address overrides it
extern OwnAddressChoice ownAddressChoice; // how localAddress was chosen
extern QString localMac;
extern QString userFolderName; // copy of localAddress, set when the core port is bound
extern QString ownSign;        // set when the contact store is loaded

// ---- folders ----
// programFolder: where the executable and the shipped files (Skins/, images/, sound/) are.
// homeFolder: where UserData/ and the program settings file are: the program folder, or
// --home / TELMIR_HOME.
extern QString programFolder;
extern QString homeFolder;
QString userDataFolder();      // homeFolder/UserData
QString userFolder();          // userDataFolder()/userFolderName
QString userImagesFolder();    // userFolder()/images
QString programSettingsFile(); // beside the executable (or homeFolder/telmir.xml with --home)

// ---- process-wide lists ----
extern QStringList autoReplyList;   // message.txt
extern QStringList quickReplyList;  // quickmsg.txt
extern QStringList subnetList;      // IPBound.txt
extern QStringList logList;         // log.txt, ./system.log; use writeLog/logSnapshot from threads
extern QStringList emoticonList;    // basepic.txt
extern QStringList charPictureList; // charpic.txt

// ---- font format ----
enum FontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
struct FontFormat {
    QString name = QStringLiteral("宋体");
    QString color = QStringLiteral("clBlack");
    QString style = QStringLiteral("0000"); // bold, italic, underline, strike-out
    int size = 9;
    bool operator==(const FontFormat&) const = default;
};
FontFormat defaultFontFormat();
QString styleText(unsigned styles);
// Four "0"/"1" characters back to styles; false (no style) for any other length.
bool styleFromText(const QString& text, unsigned& styles);
// Colour 0x00BBGGRR as its name ("clRed") or "$00BBGGRR".
QString colorText(std::uint32_t color);
// A name (any case), "$" hexadecimal or decimal; false when it is none of these.
bool colorFromText(const QString& text, std::uint32_t& color);

// ---- settings (defaults here; loaded and saved by the configuration module) ----
struct Settings {
    // program settings file
    int core_port = 6810;
    bool runmini = false;
    int mainfrm_left = 0;
    int mainfrm_top = 0;
    // userconfig.xml
    bool newmsgpopup = false;
    bool pressentersend = false;
    bool allowPlaywave = false;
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
    int remotestopkey = 0; // ends the session that shares this screen
    int video_index = 0;
    int audio_index = 0;
    int mic_index = 0;
    QString revertmsg = QStringLiteral("你好，我现在有事不在，一会儿再和你联系");
    QString clientMsgWave, systemMsgWave, newFirendWave, groupMsgWave;
    QString defaultSaveDir; // set at start-up to the user's home folder
    QString defaultOpenDir;
    FontFormat font;
    // not stored in either file
    bool autoHideDocked = false;
    bool startWithSystem = false;
};
extern Settings settings;

// ---- texts ----
QString statusName(int status); // "在线" "离开" "隐身" "下线"
QString sizeText(qint64 bytes, bool parenthesised = false);
QString shortenName(const QString& text, int widthPixels);
QString cutText(const QString& text, int maxLength);
// A text a peer wrote, made safe for a terminal: control characters (C0, DEL, C1, line and
// paragraph separators, direction overrides) are shown as \e, \r, \t or \xNN (\uNNNN above
// 0xFF); line feeds stay when `keepLineFeeds`.
QString escapeControlCharacters(const QString& text, bool keepLineFeeds = false);

// Date-time texts: written "yyyy-MM-dd HH:mm:ss"; read leniently (single-digit hours,
// no seconds, "/" separators, a date alone). An unreadable text gives an invalid QDateTime.
QString dateTimeText(const QDateTime& moment);
QDateTime parseDateTimeText(const QString& text);
// Days since 1899-12-30 with the time of day as fraction (store and friend-information dates).
double dateTimeToDays(const QDateTime& moment);
QDateTime daysToDateTime(double days);

// ---- files and addresses ----
qint64 fileSizeOf(const QString& path);
// Creates the folder and its missing parents. The user's data is the user's alone: every folder
// made here is 0700 (an existing one is left as it is).
void ensureFolder(const QString& path);
// Takes every right of the group and of others from a file or folder (0644 becomes 0600, 0755
// 0700); links are not followed. False when it could not be changed (another user's file).
bool makeOwnerOnly(const QString& path);
// makeOwnerOnly on the folder and everything below it (links are neither changed nor followed);
// the paths that could not be changed are returned.
QStringList tightenFolderTree(const QString& root);
bool isIPv4(const QString& text);
QString subnetPrefix(const QString& address);
void addOwnSubnet(const QString& address);
// Appends the full path of every file in the folder of `path` (everything up to the last
// separator), then, when recursive, of every subfolder, depth first.
void findFiles(const QString& path, QStringList& list, bool recursive);

// ---- log ----
// Appends "hh:mm:ss message" to the program log (written to log.txt at exit). Any thread.
// Control characters in the message are escaped (escapeLogText), so a peer's text can never
// split an entry or hide one.
void writeLog(const QString& message);
QStringList logSnapshot(); // the log lines so far, any thread
// Backslash, CR, LF and tab as \\ \r \n \t; other control characters as \x{hex}.
QString escapeLogText(const QString& text);
void clearLog();
// The log keeps its newest lines only.
inline constexpr qsizetype MaxLogLines = 10000;

// process start: defaults, identity (localAddress from addressOverride when given, else chosen
// from the machine's interfaces), empty lists.
void initShare(const QString& addressOverride = QString());

} // namespace telmir
