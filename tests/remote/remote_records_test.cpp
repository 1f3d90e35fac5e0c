/*
 * Checks the XML records of a remote session. Control records for refresh, keyboard, mouse,
 * clipboard and colour level are written with fixed lower-case field names and read back into
 * typed values. Screen updates carry their rectangle as base64 of sixteen bytes. Anything
 * malformed or implausible is refused, and the test also checks which screen and update sizes
 * count as plausible.
 */
#include "remote/remote_records.h"

#include "codec/base64.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>
#include <limits>

namespace telmir {

namespace {

// Prepends the XML declaration that every written record starts with, so each expectation needs
// only the body.
QByteArray wire(const char* body) { return QByteArray(R"(<?xml version="1.0"?>)") + body; }

} // namespace

TEST(RemoteRecords, ControlRecordsAreWrittenFieldByFieldInSmallLetters)
{
    struct Case {
        QByteArray written;
        const char* expected;
    };
    // Booleans are written as True and False, mouse flags as their numeric value, and clipboard
    // text XML-escaped and encoded as UTF-8.
    const Case cases[] = {
        {refreshRecord(), "<Request><event>RefreshEvent</event></Request>"},
        {keyboardRecord(0x41, true),
         "<Request><event>KeyboardEvent</event><ikey>65</ikey><bdown>True</bdown></Request>"},
        {keyboardRecord(0x1B, false),
         "<Request><event>KeyboardEvent</event><ikey>27</ikey><bdown>False</bdown></Request>"},
        {mouseRecord(MouseWheel, -240, 12, 34),
         "<Request><event>MouseEvent</event><mouseevent>2048</mouseevent><mousewheel>-240</mousewheel>"
         "<mouseleft>12</mouseleft><mousetop>34</mousetop></Request>"},
        {clipboardRecord(QStringLiteral("a<b>&ü")),
         "<Request><event>ClipBoardEvent</event><clipcontent>a&lt;b&gt;&amp;\xC3\xBC</clipcontent></Request>"},
        {setColorRecord(3), "<Request><event>SetColorEvent</event><ilevel>3</ilevel></Request>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.written, wire(c.expected));
}

TEST(RemoteRecords, ControlRecordsReadBackAndMalformedOnesAreDropped)
{
    const auto parse = [](const char* body) { return parseControlRecord(wire(body)); };

    const auto key = parseControlRecord(keyboardRecord(0xDE, true));
    ASSERT_TRUE(key);
    EXPECT_EQ(key->kind, ControlKind::Keyboard);
    EXPECT_EQ(key->key, 0xDE);
    EXPECT_TRUE(key->down);

    const auto mouse = parseControlRecord(mouseRecord(MouseRightUp, 0, 1919, 1079));
    ASSERT_TRUE(mouse);
    EXPECT_EQ(mouse->kind, ControlKind::Mouse);
    EXPECT_EQ(mouse->mouseFlags, MouseRightUp);
    EXPECT_EQ(mouse->x, 1919);
    EXPECT_EQ(mouse->y, 1079);

    const auto clip = parseControlRecord(clipboardRecord(QStringLiteral("zwei\nZeilen ü")));
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->clipboard, QStringLiteral("zwei\nZeilen ü"));

    // The kind is compared without regard to case.
    const auto clipOtherCase = parse("<Request><event>clipboardevent</event><clipcontent>x</clipcontent></Request>");
    ASSERT_TRUE(clipOtherCase);
    EXPECT_EQ(clipOtherCase->kind, ControlKind::Clipboard);
    // The root element's name is not checked, and whitespace around both the kind and the number
    // is trimmed.
    const auto level = parse("<r><event> setcolorevent </event><ilevel> 7 </ilevel></r>");
    ASSERT_TRUE(level);
    EXPECT_EQ(level->level, 7) << "any level travels; the source ignores unknown ones";

    // These are refused: no XML, an unknown or missing kind, a kind with markup inside it, a
    // missing or non-numeric key, a key outside 0..65535, and a down flag other than True or
    // False. So are a mouse record without its top, a mouseevent of 1 where 2 is taken, a
    // coordinate too large for an int, a clipboard record without content, and an empty level.
    const char* dropped[] = {
        "",
        "not a record",
        "<Request><event>ScreenEvent</event></Request>",
        "<Request><ikey>65</ikey><bdown>True</bdown></Request>",
        "<Request><event><b>KeyboardEvent</b></event><ikey>65</ikey><bdown>True</bdown></Request>",
        "<Request><event>KeyboardEvent</event><bdown>True</bdown></Request>",
        "<Request><event>KeyboardEvent</event><ikey>x</ikey><bdown>True</bdown></Request>",
        "<Request><event>KeyboardEvent</event><ikey>65536</ikey><bdown>True</bdown></Request>",
        "<Request><event>KeyboardEvent</event><ikey>-1</ikey><bdown>True</bdown></Request>",
        "<Request><event>KeyboardEvent</event><ikey>65</ikey><bdown>yes</bdown></Request>",
        "<Request><event>MouseEvent</event><mouseevent>2</mouseevent><mousewheel>0</mousewheel>"
        "<mouseleft>1</mouseleft></Request>",
        "<Request><event>MouseEvent</event><mouseevent>1</mouseevent><mousewheel>0</mousewheel>"
        "<mouseleft>1</mouseleft><mousetop>1</mousetop></Request>",
        "<Request><event>MouseEvent</event><mouseevent>2</mouseevent><mousewheel>0</mousewheel>"
        "<mouseleft>99999999999</mouseleft><mousetop>1</mousetop></Request>",
        "<Request><event>ClipBoardEvent</event></Request>",
        "<Request><event>SetColorEvent</event><ilevel></ilevel></Request>",
    };
    for (const char* body : dropped)
        EXPECT_FALSE(parse(body)) << body;
    EXPECT_FALSE(parseControlRecord(QByteArray("<r><event>RefreshEvent\xff</event></r>"))) << "not UTF-8";
}

TEST(RemoteRecords, UpdateRecordCarriesItsRectangleAsSixteenLittleEndianBytes)
{
    const ScreenUpdate update {77, 5, 6, {120, 67, 240, 134}};
    const QByteArray written = updateRecord(update);
    // The sixteen bytes are four 32-bit little-endian values. The expected bytes are written as
    // hex, and the byte at offset 8 is then replaced.
    const QByteArray rectBytes = QByteArray::fromHex("78000000430000007000000086000000").replace(8, 1, "\xF0");
    EXPECT_EQ(encodeScreenRect(update.rect), rectBytes);
    EXPECT_EQ(written,
              wire("<Request><cursorindex>77</cursorindex><mouseleft>5</mouseleft><mousetop>6</mousetop>"
                   "<updaterect>")
                  + rectBytes.toBase64() + "</updaterect></Request>");
    const auto read = parseUpdateRecord(written);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->rect, update.rect);
    EXPECT_EQ(read->cursorIndex, 77);
    EXPECT_EQ(read->mouseLeft, 5);

    // Encoding and decoding keep negative and maximal signed values, so the codec itself accepts
    // any rectangle; only parsing judges plausibility.
    const ScreenRect negative {-1, -2, 0x7FFFFFFF, 3};
    EXPECT_EQ(decodeScreenRect(encodeScreenRect(negative)), negative);

    // Refused updates: no rectangle, base64 that decodes to 3 or 17 bytes instead of 16, a
    // zero-width rectangle, the rectangle whose width overflows 32 bits, one 8193 wide, text that
    // is not base64, and input that is not XML.
    const QByteArray dropped[] = {
        wire("<Request><cursorindex>1</cursorindex></Request>"),
        wire("<Request><updaterect>AAAA</updaterect></Request>"),
        wire("<Request><updaterect>") + QByteArray(17, 'x').toBase64() + "</updaterect></Request>",
        wire("<Request><updaterect>") + encodeScreenRect({10, 10, 10, 20}).toBase64() + "</updaterect></Request>",
        wire("<Request><updaterect>") + encodeScreenRect(negative).toBase64() + "</updaterect></Request>",
        wire("<Request><updaterect>") + encodeScreenRect({0, 0, 8193, 20}).toBase64() + "</updaterect></Request>",
        wire("<Request><updaterect>!!!</updaterect></Request>"),
        "garbage",
    };
    for (const QByteArray& name : dropped)
        EXPECT_FALSE(parseUpdateRecord(name)) << name.constData();
}

// Only sizes a display can have are taken, computed without overflow.
TEST(RemoteRecords, AScreenIsPlausibleOnlyWithinTheSizesOfADisplay)
{
    constexpr std::int32_t low = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t high = std::numeric_limits<std::int32_t>::max();
    // Each side must be between 16 and 8192, and right must exceed left. In the low-to-high case
    // the width would be 2^32 - 1. The last case is refused even though it is only 100 × 100.
    const std::pair<ScreenRect, bool> cases[] = {
        {{0, 0, 640, 480}, true},
        {{0, 0, 8192, 8192}, true},
        {{-1920, 0, 0, 1080}, true}, // a screen left of the first
        {{0, 0, 16, 16}, true},
        {{0, 0, 15, 480}, false},
        {{0, 0, 8193, 600}, false},
        {{0, 0, 20000, 20000}, false},
        {{0, 0, 640, 0}, false},
        {{10, 10, 5, 5}, false},
        {{low, 0, high, 100}, false}, // its width overflows 32 bits
        {{high - 100, 0, high, 100}, false},
    };
    for (const auto& [rect, plausible] : cases)
        EXPECT_EQ(plausibleScreen(rect), plausible)
            << rect.left << " " << rect.top << " " << rect.right << " " << rect.bottom;
    // An update needs only a non-empty area, so 1 × 1 passes where a screen needs at least 16 on
    // each side.
    EXPECT_TRUE(plausibleUpdate({0, 0, 1, 1}));
    EXPECT_FALSE(plausibleUpdate({0, 0, 0, 1}));
}

} // namespace telmir
