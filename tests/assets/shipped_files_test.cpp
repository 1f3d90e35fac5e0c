// The shipped files as the build lays them out beside the executable: every picture name the
// windows load, the sizes their layouts rely on, the emoticon list and its pictures.
#include "codec/md5.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

namespace telmir {

namespace {

const QString BinFolder = QStringLiteral(TELMIR_BIN_DIR);
const QString Skin = BinFolder + QStringLiteral("/Skins/BlueSky/");

struct ShippedPicture {
    const char* name;
    int width = 0;  // 0: any
    int height = 0; // 0: any
};

// What the reader calls the format each extension promises.
QByteArray formatOf(const QString& name)
{
    const QString extension = QFileInfo(name).suffix().toLower();
    return extension == QLatin1String("jpg") ? QByteArray("jpeg") : extension.toLatin1();
}

QImage load(const QString& path)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    return reader.read();
}

// The largest difference between two pictures of one size, averaged over 8 x 8 blocks so that
// JPEG noise averages out while a changed button does not.
double largestBlockDifference(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    double largest = 0;
    for (int top = 0; top + 8 <= x.height(); top += 8)
        for (int left = 0; left + 8 <= x.width(); left += 8) {
            double sum = 0;
            for (int row = top; row < top + 8; ++row)
                for (int column = left; column < left + 8; ++column) {
                    const QRgb p = x.pixel(column, row), q = y.pixel(column, row);
                    sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q))
                        + std::abs(qBlue(p) - qBlue(q));
                }
            largest = std::max(largest, sum / 192.0);
        }
    return largest;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Names as the windows spell them (case matters on this file system), with the sizes their
// layouts fix: title bar 27 high, sides 5 wide, bottom bar 14 high, the main window's strips
// 61, 30, 33 and 49 high, tabs 21 high, the video pictures and bar, the full-screen bar.
TEST(SkinPictures, EveryNameTheWindowsLoadIsShippedInItsFormatAndSize)
{
    const ShippedPicture pictures[] = {
        {"Dis000.jpg", 0, 27},
        {"Dis001.jpg", 0, 27},
        {"Dis002.jpg", 0, 27},
        {"Dis003.jpg", 0, 14},
        {"Dis004.jpg", 5, 0},
        {"Dis005.jpg", 5, 0},
        {"Dis006.jpg", 0, 14},
        {"Dis007.jpg", 0, 14},
        {"SysCtlDef.bmp", 0, 27},
        {"SysCtlMinHot.bmp", 0, 27},
        {"SysCtlMaxHot.bmp", 0, 27},
        {"SysCtlCloseHot.bmp", 0, 27},
        {"Indent.bmp"},
        {"Expand.bmp"},
        {"Dis012.jpg", 0, 61},
        {"Dis013.jpg"},
        {"Dis015.jpg", 0, 30},
        {"Dis016.jpg", 0, 30},
        {"Search.BMP", 0, 30},
        {"SearchHot.BMP", 0, 30},
        {"Dis017.jpg", 0, 49},
        {"MenuMain.bmp"},
        {"MenuMainHot.bmp"},
        {"Dis033.jpg"},
        {"Page0.bmp", 0, 33},
        {"Page1.bmp", 0, 33},
        {"Page2.bmp", 0, 33},
        {"Page01Hot.bmp", 0, 33},
        {"Page02Hot.bmp", 0, 33},
        {"Page10Hot.bmp", 0, 33},
        {"Page12Hot.bmp", 0, 33},
        {"Dis029.jpg", 0, 27},
        {"Dis031.jpg"},
        {"But_Yes.jpg"},
        {"But_Close.jpg"},
        {"Dis038.jpg"},
        {"Dis039.jpg"},
        {"BaseInfoTitle.bmp"},
        {"MoreInfoTitle.bmp"},
        {"Dis041.jpg"},
        {"Dis042.jpg"},
        {"Dis043.jpg"},
        {"Dis044.jpg"},
        {"TabSheet.bmp", 0, 21},
        {"TabSheetNA.bmp", 0, 21},
        {"DefUser.jpg"},
        {"RmtCtlSysCtl.bmp", 0, 27},
        {"RmtCtlSysCtlColorDef.bmp", 0, 27},
        {"Dis030.jpg"},
        {"RmtCtlSysCtlCloseHot.bmp", 0, 27},
        {"RmtCtlSysCtlMaxHot.bmp", 0, 27},
        {"RmtCtlSysCtlMinHot.bmp", 0, 27},
        {"RmtCtlSysCtlFSHot.bmp", 0, 27},
        {"FSRCtlBarExit.bmp", 0, 25},
        {"FSRCtlBarExitHot.bmp", 0, 25},
        {"RmtCtlSysCtlColor16C.bmp", 0, 27},
        {"RmtCtlSysCtlColor8.bmp", 0, 27},
        {"RmtCtlSysCtlColor16.bmp", 0, 27},
        {"RmtCtlSysCtlColor32.bmp", 0, 27},
        {"FSCtlBarColor16C.bmp", 0, 25},
        {"FSCtlBarColor8.bmp", 0, 25},
        {"FSCtlBarColor16.bmp", 0, 25},
        {"FSCtlBarColor32.bmp", 0, 25},
        {"Dis040.jpg", 320, 240},
        {"Dis045.jpg", 82, 62},
        {"VideoBar01.jpg", 320, 18},
        {"VideoBar02.jpg", 320, 18},
        {"VideoBar03.jpg", 320, 18},
        {"VideoBar04.jpg", 320, 18},
    };
    for (const ShippedPicture& picture : pictures) {
        SCOPED_TRACE(picture.name);
        const QString path = Skin + QString::fromLatin1(picture.name);
        ASSERT_TRUE(QFileInfo::exists(path));
        QImageReader reader(path);
        reader.setDecideFormatFromContent(true);
        EXPECT_EQ(reader.format(), formatOf(path));
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << qPrintable(reader.errorString());
        if (picture.width) {
            EXPECT_EQ(image.width(), picture.width);
        }
        if (picture.height) {
            EXPECT_EQ(image.height(), picture.height);
        }
    }
}

// The title buttons are labels placed from the right edge (close at width - 52, then 29 apart,
// the remote viewer with a fourth), so the right title picture must reach under all of them;
// the full-screen bar is 217 pixels wide.
TEST(SkinPictures, ButtonPicturesCoverTheLabelsPlacedOverThem)
{
    EXPECT_GE(load(Skin + "Dis002.jpg").width(), 110);
    EXPECT_GE(load(Skin + "RmtCtlSysCtl.bmp").width(), 139);
    EXPECT_EQ(load(Skin + "FSCtlBarColor8.bmp").width() + load(Skin + "FSRCtlBarExit.bmp").width(), 217);
}

// A picture swapped in on hover or for a state must have its default's size, or the window's
// layout jumps; the picture restored on leaving must look like the one shown at first.
TEST(SkinPictures, StatePicturesMatchTheirDefault)
{
    const QStringList groups[] = {
        {"Dis002.jpg", "SysCtlDef.bmp", "SysCtlMinHot.bmp", "SysCtlMaxHot.bmp", "SysCtlCloseHot.bmp"},
        {"RmtCtlSysCtl.bmp", "RmtCtlSysCtlCloseHot.bmp", "RmtCtlSysCtlMaxHot.bmp", "RmtCtlSysCtlMinHot.bmp",
         "RmtCtlSysCtlFSHot.bmp"},
        {"RmtCtlSysCtlColorDef.bmp", "RmtCtlSysCtlColor16C.bmp", "RmtCtlSysCtlColor8.bmp", "RmtCtlSysCtlColor16.bmp",
         "RmtCtlSysCtlColor32.bmp"},
        {"FSCtlBarColor16C.bmp", "FSCtlBarColor8.bmp", "FSCtlBarColor16.bmp", "FSCtlBarColor32.bmp"},
        {"FSRCtlBarExit.bmp", "FSRCtlBarExitHot.bmp"},
        {"Page0.bmp", "Page1.bmp", "Page2.bmp", "Page01Hot.bmp", "Page02Hot.bmp", "Page10Hot.bmp", "Page12Hot.bmp"},
        {"Search.BMP", "SearchHot.BMP"},
        {"MenuMain.bmp", "MenuMainHot.bmp"},
        {"Indent.bmp", "Expand.bmp"},
        {"TabSheet.bmp", "TabSheetNA.bmp"},
        {"BaseInfoTitle.bmp", "MoreInfoTitle.bmp"},
        {"Dis038.jpg", "Dis039.jpg"},
        {"VideoBar01.jpg", "VideoBar02.jpg", "VideoBar03.jpg", "VideoBar04.jpg"},
    };
    for (const QStringList& group : groups) {
        const QSize size = load(Skin + group.first()).size();
        ASSERT_FALSE(size.isEmpty()) << qPrintable(group.first());
        for (const QString& name : group)
            EXPECT_EQ(load(Skin + name).size(), size) << qPrintable(name);
    }
    // Leaving a title button restores SysCtlDef.bmp over the Dis002.jpg shown at first.
    const QImage shownFirst = load(Skin + "Dis002.jpg"), restored = load(Skin + "SysCtlDef.bmp");
    EXPECT_LT(largestBlockDifference(shownFirst, restored), 18.0);
    EXPECT_GT(largestBlockDifference(load(Skin + "SysCtlMinHot.bmp"), restored), 18.0); // the measure can tell
}

// The icon lists: status (4), tray animation (entry 0 is the status icon, then 2 frames),
// contact tree (8, in the main window's index order), chat information bar (5), media
// controls (4); all 16 x 16 with transparency.
TEST(SkinPictures, IconListsAreSixteenPixelIcons)
{
    const std::pair<const char*, int> lists[] = {
        {"Status%1.png", 4}, {"Tree%1.png", 8}, {"Info%1.png", 5}, {"Media%1.png", 4}};
    QStringList names = {QStringLiteral("TrayFlash1.png"), QStringLiteral("TrayFlash2.png")};
    for (const auto& [pattern, count] : lists)
        for (int index = 0; index < count; ++index)
            names << QString::fromLatin1(pattern).arg(index);
    for (const QString& name : names) {
        const QImage icon = load(Skin + name);
        EXPECT_EQ(icon.size(), QSize(16, 16)) << qPrintable(name);
        EXPECT_TRUE(icon.hasAlphaChannel()) << qPrintable(name);
    }
    const QImage programIcon = load(Skin + "Telmir.ico");
    EXPECT_FALSE(programIcon.isNull());
}

// The menu icons installed into the hicolor theme: each folder's picture drawn at the size the
// folder names (a theme scales nothing it finds in the wrong folder), the logo filling it.
TEST(MenuIcons, EachHicolorSizeHoldsTheLogoAtThatSize)
{
    const QString root = QStringLiteral(TELMIR_ICON_DIR "/hicolor");
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
        const QString path = root + QStringLiteral("/%1x%1/apps/telmir.png").arg(size);
        const QImage icon = load(path);
        ASSERT_EQ(icon.size(), QSize(size, size)) << qPrintable(path);
        ASSERT_TRUE(icon.hasAlphaChannel()) << qPrintable(path);
        // Transparent corners, an opaque middle: the logo is drawn to the picture's own size.
        EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0) << qPrintable(path);
        EXPECT_EQ(qAlpha(icon.pixel(size / 2, size / 2)), 255) << qPrintable(path);
    }
}

// The three names that message texts use directly resolve through files named after them.
TEST(ShippedImages, SpecialPicturesAreNamedAfterTheirPictureName)
{
    for (const char* name : {"{C0A5F6F0DF3AA55A549DAF001C105552}", "{4E16CB00351DC3DCE729E87E97100564}",
                             "{D2795E8AAFCE7669FAE6A3292B740FA7}"}) {
        QStringList found;
        QDir images(BinFolder + "/Images");
        for (const QString& folder : images.entryList(QDir::Dirs | QDir::NoDotAndDotDot) + QStringList {"."})
            for (const QFileInfo& file : QDir(images.filePath(folder)).entryInfoList(QDir::Files))
                if (file.completeBaseName() == QLatin1String(name))
                    found << file.filePath();
        ASSERT_EQ(found.size(), 1) << name;
        EXPECT_FALSE(load(found.first()).isNull()) << name;
    }
}

class emoticonList : public ::testing::Test {
protected:
    void SetUp() override
    {
        bytes_ = readFile(BinFolder + "/basepic.txt");
        ASSERT_FALSE(bytes_.isEmpty());
        QStringDecoder utf16(QStringDecoder::Utf16LE);
        const QString text = utf16.decode(bytes_.mid(2));
        ASSERT_FALSE(utf16.hasError());
        ASSERT_TRUE(text.endsWith(QStringLiteral("\r\n")));
        lines_ = text.left(text.size() - 2).split(QStringLiteral("\r\n"));
    }

    QByteArray bytes_;
    QStringList lines_;
};

// UTF-16LE with a byte-order mark, every line ended by CR LF, as the text lists are written.
TEST_F(emoticonList, IsATextListOfTheNinetySixBaseEmoticons)
{
    EXPECT_EQ(bytes_.left(2), QByteArray("\xFF\xFE"));
    EXPECT_EQ(lines_.size(), 96);
    for (const QString& line : lines_) {
        EXPECT_FALSE(line.contains(u'\r') || line.contains(u'\n'));
        EXPECT_TRUE(line.size() > 34 && line.indexOf(u'/', 34) > 34) << qPrintable(line);
    }
}

// Each entry names a shipped picture by the digest of its bytes, so a peer that lacks it can
// fetch it and register it under the same name; no two entries show the same picture.
TEST_F(emoticonList, EntriesNameShippedPicturesByTheirDigest)
{
    static const QRegularExpression pictureName(QStringLiteral("^\\{[0-9a-fA-F]{32}\\}$"));
    QSet<QString> names;
    for (const QString& line : lines_) {
        const QString name = line.left(34);
        ASSERT_TRUE(pictureName.match(name).hasMatch()) << qPrintable(line);
        const QString path = BinFolder + "/Images/" + name + ".png";
        ASSERT_TRUE(QFileInfo::exists(path)) << qPrintable(line);
        EXPECT_EQ(pictureIdOfFile(path).toLower(), name.toLower()) << qPrintable(line);
        EXPECT_EQ(load(path).size(), QSize(24, 24)) << qPrintable(line);
        names.insert(name.toLower());
    }
    EXPECT_EQ(names.size(), lines_.size());

    // Nothing else of the base set lies in images/ (pictures of an older build would be
    // registered as pictures nobody lists).
    const QStringList files = QDir(BinFolder + "/Images").entryList({QStringLiteral("{*}.png")}, QDir::Files);
    EXPECT_EQ(files.size(), lines_.size());
}

// Codes are replaced in list order, so a shortcut that begins another would swallow it.
TEST_F(emoticonList, ShortcutsAreDistinctAndNoneBeginsAnother)
{
    QStringList shortcuts;
    for (const QString& line : lines_)
        shortcuts << line.mid(line.indexOf(u'/', 34));
    for (const QString& a : shortcuts) {
        EXPECT_GT(a.size(), 1) << "empty shortcut";
        for (const QString& b : shortcuts)
            if (&a != &b) {
                EXPECT_FALSE(b.startsWith(a)) << qPrintable(a) << " begins " << qPrintable(b);
            }
    }
}

// The notice sounds the settings dialog offers are plain PCM wave files.
TEST(ShippedSounds, AreWaveFilesWithConsistentSizes)
{
    const QStringList sounds = QDir(BinFolder + "/sound").entryList({QStringLiteral("*.wav")}, QDir::Files);
    ASSERT_FALSE(sounds.isEmpty());
    for (const QString& sound : sounds) {
        const QByteArray wave = readFile(BinFolder + "/sound/" + sound);
        ASSERT_GE(wave.size(), 44) << qPrintable(sound);
        EXPECT_EQ(wave.left(4), QByteArray("RIFF"));
        EXPECT_EQ(wave.mid(8, 8), QByteArray("WAVEfmt "));
        auto u32 = [&wave](int at) { return qFromLittleEndian<quint32>(wave.constData() + at); };
        EXPECT_EQ(u32(4), quint32(wave.size() - 8));
        EXPECT_EQ(wave.mid(36, 4), QByteArray("data"));
        EXPECT_EQ(u32(40), quint32(wave.size() - 44));
    }
}

// Picture names are digests of the encoded bytes, so a second run must write the same bytes,
// or every build would rename the emoticons that stored messages refer to.
TEST(AssetGenerator, WritesTheSameFilesOnEveryRun)
{
    QTemporaryDir first, second;
    for (QTemporaryDir* folder : {&first, &second}) {
        QProcess generator;
        generator.start(QStringLiteral(TELMIR_ASSETGEN), {folder->path()});
        ASSERT_TRUE(generator.waitForFinished(120000));
        ASSERT_EQ(generator.exitCode(), 0) << generator.readAllStandardError().constData();
    }
    QDirIterator walk(first.path(), QDir::Files, QDirIterator::Subdirectories);
    int files = 0;
    while (walk.hasNext()) {
        const QString path = walk.next();
        const QString relative = QDir(first.path()).relativeFilePath(path);
        EXPECT_EQ(readFile(path), readFile(second.filePath(relative))) << qPrintable(relative);
        ++files;
    }
    EXPECT_GT(files, 100);
}

} // namespace telmir
