/*
 * These tests cover the emoticon grids' page and cell arithmetic, where the picker opens on a work
 * area, and how a list line splits into name, title and shortcut. They also cover the picker's
 * hover, paging and choice, and the manager's adding, deleting and saving on close. The picker and
 * manager tests point the global services, emoticonList and folders at temporary ones and restore
 * them at their ends.
 */
#include "chat/emoticon_grid.h"
#include "chat/emoticon_manager.h"
#include "chat/emoticon_picker.h"
#include "store/emoticon_list.h"
#include "store/text_list_file.h"

#include <QDir>
#include "codec/share.h"
#include "core/service_registry.h"
#include "store/image_cache.h"
#include "support/qstring_printer.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace telmir {

TEST(EmoticonGridTest, PagesCellsAndPlacement)
{
    // The picker holds 96 entries a page, and its page count is entries / 96 + 1. So 0 entries
    // still gives one page, and 96 gives a second, empty page. The manager holds 32 a page, so 33
    // entries give 2 pages with 1 on the second.
    const struct {
        int entries, pages, first, last;
    } pickerCases[] = {
        {0, 1, 0, 0}, {95, 1, 95, 95}, {96, 2, 96, 0}, {100, 2, 96, 4}, {192, 3, 96, 0},
    };
    for (const auto& c : pickerCases) {
        EXPECT_EQ(pickerGrid.pageCount(c.entries), c.pages) << c.entries;
        EXPECT_EQ(pickerGrid.entriesOnPage(c.entries, 0), c.first) << c.entries;
        EXPECT_EQ(pickerGrid.entriesOnPage(c.entries, c.pages - 1), c.last) << c.entries;
    }
    EXPECT_EQ(managerGrid.pageCount(33), 2);
    EXPECT_EQ(managerGrid.entriesOnPage(33, 1), 1);
    // A cell's index is column + 16 × (row + 6 × page): page 1, row 2, column 3 gives 3 + 16 × 8 =
    // 131.
    EXPECT_EQ(pickerGrid.cellIndex(3, 2, 1), 3 + 16 * (2 + 6));

    int column = -1, row = -1;
    // Cells are 30 px square on a 16 by 6 grid: (479, 179) falls in column 15, row 5. x 480 and y
    // -1 lie outside the grid.
    EXPECT_TRUE(pickerGrid.cellAt({479, 179}, column, row));
    EXPECT_EQ(column, 15);
    EXPECT_EQ(row, 5);
    EXPECT_FALSE(pickerGrid.cellAt({480, 10}, column, row));
    EXPECT_FALSE(pickerGrid.cellAt({10, -1}, column, row));

    const QRect work(0, 0, 1000, 700);
    // The 460 by 226 picker opens at the point. When it would stick out, it flips to end at the
    // point instead: x 900 gives 900 - 460 = 440, and y 600 gives 600 - 226 = 374. At (540, 474)
    // it ends exactly on the work area's edges and stays.
    EXPECT_EQ(pickerPlacement({100, 100}, work), QRect(100, 100, 460, 226));
    EXPECT_EQ(pickerPlacement({900, 100}, work), QRect(440, 100, 460, 226)) << "sticks out right";
    EXPECT_EQ(pickerPlacement({100, 600}, work), QRect(100, 374, 460, 226)) << "sticks out at the bottom";
    EXPECT_EQ(pickerPlacement({900, 600}, work), QRect(440, 374, 460, 226));
    EXPECT_EQ(pickerPlacement({540, 474}, work), QRect(540, 474, 460, 226)) << "just inside";
}

TEST(EmoticonGridTest, EntryLinesSplitIntoNameAndShortcut)
{
    // The braced id is 34 characters and is always the entry's name. The remainder splits at its
    // first slash into title and shortcut, and with no slash all of it is the shortcut.
    const QString id = QStringLiteral("{00112233445566778899AABBCCDDEEFF}");
    const struct {
        QString line, title, shortcut;
    } cases[] = {
        {id + "微笑/wx", "微笑", "wx"},      {id + "/wx", "", "wx"},     {id + "微笑/", "微笑", ""},
        {id + "smile.gif", "", "smile.gif"}, {id + "a/b/c", "a", "b/c"}, {id, "", ""},
    };
    for (const auto& c : cases) {
        const EmoticonEntry entry = EmoticonEntry::parse(c.line);
        EXPECT_EQ(entry.name, id);
        EXPECT_EQ(entry.title, c.title) << c.line.toStdString();
        EXPECT_EQ(entry.shortcut, c.shortcut) << c.line.toStdString();
    }
}

// A hundred emoticons: two pages, hovering shows the preview and the text, a click chooses.
TEST(EmoticonPickerTest, PagesHoverAndChoose)
{
    QTemporaryDir folder;
    ImageCache cache;
    // The global services and emoticon list are swapped for this test's own and restored at the
    // end.
    const ServiceRegistry saved = services;
    const QStringList savedList = emoticonList;
    services.images = &cache;
    emoticonList.clear();
    for (int i = 0; i < 100; ++i) {
        QImage image(24, 24, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(i * 3, 255, 255));
        const QString file = folder.filePath(QStringLiteral("%1.png").arg(i));
        image.save(file);
        // Each line is the registered picture name followed by "第N/eN", so hints can be checked
        // per index.
        emoticonList.append(cache.registerPicture(file, false) + QStringLiteral("第%1/e%1").arg(i));
    }

    EmoticonPicker picker;
    QString chosenSign, chosenName;
    picker.onChosen = [&](const QString& sign, const QString& name) {
        chosenSign = sign;
        chosenName = name;
    };
    picker.showPicker(QStringLiteral("peer"), QPoint(10, 10));
    EXPECT_EQ(picker.pageText(), QStringLiteral("1/2"));
    const auto move = [&](int column, int row) {
        // The pointer goes to the centre of a 30 px cell measured from the grid's origin.
        const QPoint at(EmoticonPicker::GridLeft + column * 30 + 15, EmoticonPicker::GridTop + row * 30 + 15);
        QMouseEvent event(QEvent::MouseMove, at, picker.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&picker, &event);
        return at;
    };
    move(2, 1);
    // Column 2, row 1 on page 0 is 2 + 16 = 18, and the hint shows that line's whole
    // title-and-shortcut tail.
    EXPECT_EQ(picker.hoveredIndex(), 18);
    EXPECT_TRUE(picker.previewShown());
    EXPECT_EQ(picker.hint(), QStringLiteral("第18/e18"));

    // Page 5 is clamped to the last page, index 1.
    picker.setPage(5);
    EXPECT_EQ(picker.pageText(), QStringLiteral("2/2")) << "not beyond the last page";
    move(4, 0);
    // Column 4 on page 1 is 96 + 4 = 100, one past the last entry. The index is still reported,
    // but there is no hint and no preview.
    EXPECT_EQ(picker.hoveredIndex(), 100);
    EXPECT_TRUE(picker.hint().isEmpty()) << "past the last entry";
    EXPECT_FALSE(picker.previewShown());
    move(3, 0);
    EXPECT_EQ(picker.hoveredIndex(), 99);
    EXPECT_EQ(picker.hint(), QStringLiteral("第99/e99"));
    const QPoint at = move(3, 0);
    QMouseEvent press(QEvent::MouseButtonPress, at, picker.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&picker, &press);
    EXPECT_EQ(chosenSign, QStringLiteral("peer"));
    // A choice passes the sign given to showPicker and the 34-character name of entry 99.
    EXPECT_EQ(chosenName, emoticonList.at(99).left(34));
    EXPECT_FALSE(picker.isVisible()) << "a choice closes the picker";

    // Shown again: back on the first page.
    picker.showPicker(QStringLiteral("peer"), QPoint(10, 10));
    EXPECT_EQ(picker.page(), 0);
    picker.close();
    services = saved;
    emoticonList = savedList;
}

} // namespace telmir

namespace telmir {

// The manager shows the custom emoticons only, 32 a page, and writes the list when it closes.
TEST(EmoticonManagerTest, AddsDeletesAndSavesOnClose)
{
    QTemporaryDir folder;
    ImageCache cache;
    const ServiceRegistry saved = services;
    const QStringList savedList = emoticonList;
    const QString savedProgram = programFolder, savedHome = homeFolder;
    services.images = &cache;
    programFolder = folder.filePath("program");
    homeFolder = folder.filePath("home");
    QDir().mkpath(homeFolder + "/UserData");
    emoticonList.clear();
    for (int i = 0; i < EmoticonList::BaseCount; ++i)
        emoticonList.append(QStringLiteral("{%1}/b%2").arg(i, 32, 10, QLatin1Char('0')).arg(i));

    {
        EmoticonManager manager;
        manager.show();
        EXPECT_EQ(manager.pageCount(), 1);
        for (int i = 0; i < 33; ++i) {
            QImage image(16, 16, QImage::Format_RGB32);
            image.fill(QColor::fromHsv(i * 10, 255, 255));
            const QString file = folder.filePath(QStringLiteral("e%1.png").arg(i));
            image.save(file);
            // Each added file is copied into the program's Images/Custom folder and appended to
            // emoticonList.
            manager.addFile(file, QStringLiteral("名%1").arg(i), QStringLiteral("k%1").arg(i));
        }
        EXPECT_EQ(emoticonList.size(), EmoticonList::BaseCount + 33);
        EXPECT_EQ(manager.pageCount(), 2) << "33 custom entries: 32 + 1";
        EXPECT_EQ(QDir(programFolder + "/Images/Custom").entryList(QDir::Files).size(), 33);

        manager.setPage(1);
        // Cell 0 on page 1 holds the first entry added, so deleting it removes the one titled 名0,
        // and the selection drops to -1.
        manager.select(0);
        manager.deleteSelected();
        EXPECT_EQ(emoticonList.size(), EmoticonList::BaseCount + 32);
        EXPECT_FALSE(emoticonList.join('\n').contains("名0/"));
        EXPECT_EQ(manager.selected(), -1);
        manager.deleteSelected(); // nothing selected: nothing happens
        EXPECT_EQ(emoticonList.size(), EmoticonList::BaseCount + 32);

        // Closing writes emoticonList to UserData/basepic.txt in the home folder, which is read
        // back after the manager is gone.
        manager.close();
    }
    QStringList written;
    ASSERT_EQ(loadTextList(homeFolder + "/UserData/basepic.txt", written), TextListRead::Loaded);
    EXPECT_EQ(written, emoticonList);

    services = saved;
    emoticonList = savedList;
    programFolder = savedProgram;
    homeFolder = savedHome;
}

} // namespace telmir
