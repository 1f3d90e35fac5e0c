/*
 * Tests how a RichTextView turns brace tags into embedded pictures and gives back exactly the same
 * text. The fixture writes three small images to a temporary folder and installs a lookup that
 * resolves one known name to a file. Each test inserts text and converts it with tagsToPictures.
 * It then checks the round trip with picturesToTags or getMessageText, or inspects the image
 * format at a position. Other tests follow a name through placeholder, failed, retried and
 * replaced states, or cover keywords, typed links, pasting into the input box and animated GIFs;
 * prepare resets the view between uses.
 */
#include "chat/rich_text_view.h"
#include "store/special_pictures.h"
#include "support/qstring_printer.h"
#include "support/test_support.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMimeData>
#include <QScrollBar>

#include <QImage>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QUrl>
#include <gtest/gtest.h>

namespace telmir {

namespace {

// A history view whose lookup knows one picture and the download placeholder.
class RichTextPictures : public ::testing::Test {
protected:
    // The three images differ in size (8, 6 and 4 pixels), so each file stands for one role: the
    // known picture, a substitute and the download placeholder.
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        QImage(8, 8, QImage::Format_RGB32).save(picture);
        QImage(6, 6, QImage::Format_RGB32).save(other);
        QImage(4, 4, QImage::Format_RGB32).save(placeholder);
        view.prepare();
        // The known name matches ignoring letter case, so a lower-case tag resolves to the same
        // file. Any other name gets an empty path, and the tests below expect such names to show
        // the file given for downloadPlaceholderPicture.
        view.pictureFile = [this](const QString& name) {
            if (name.compare(known, Qt::CaseInsensitive) == 0)
                return picture;
            return name == downloadPlaceholderPicture ? placeholder : QString();
        };
    }

    // The file shown by the picture at `position`; empty when there is none.
    QString shownAt(int position) const
    {
        // A cursor's charFormat is that of the character just before it, so placing it at position
        // + 1 reads the character at `position`; the image name is a file URL and is turned back
        // into a local path.
        QTextCursor at(view.document());
        at.setPosition(position + 1);
        const QTextCharFormat format = at.charFormat();
        return format.isImageFormat() ? QUrl(format.toImageFormat().name()).toLocalFile() : QString();
    }

    // Declared first because the path members below are initialized from it, in declaration order.
    QTemporaryDir folder;
    const QString picture = folder.filePath("p.png");
    const QString other = folder.filePath("o.png");
    const QString placeholder = folder.filePath("wait.png");
    const QString known = QStringLiteral("{00112233445566778899AABBCCDDEEFF}");
    const QString missing = QStringLiteral("{FFEEDDCCBBAA99887766554433221100}");
    const QString missing2 = QStringLiteral("{0000000000000000000000000000AAAA}");
    RichTextView view {RichTextView::Role::HistoryView};
};

} // namespace

TEST_F(RichTextPictures, TagsBecomePicturesAndComeBackAsTheSameText)
{
    // An opening brace and 33 more characters with no closing brace where a tag would end must
    // stay as plain text.
    const QString brace33 = QStringLiteral("{00112233445566778899AABBCCDDEEFF0");
    const struct {
        const char* what;
        QString text;
        int pictures;
    } cases[] = {
        {"a cached picture between two words", "hello " + known + " world", 1},
        {"a missing picture stands as its placeholder", "a" + missing + "b", 1},
        {"the same picture twice side by side", known + known, 2},
        {"a brace with 33 characters that do not end in a brace", brace33 + " x", 0},
        {"a brace inside a tag's reach", "{" + known + "}", 1},
        {"lower-case digits", "x" + known.toLower(), 1},
        {"lines and pictures", "one\n" + known + "\ntwo" + missing, 2},
    };
    // Each case starts from an emptied view and counts the object replacement characters that
    // stand for pictures. picturesToTags must come before getMessageText, which returns the same
    // text but also empties the view.
    for (const auto& c : cases) {
        view.prepare();
        view.insertText(c.text);
        view.tagsToPictures(0);
        const QString plain = view.toPlainText();
        EXPECT_EQ(plain.count(QChar::ObjectReplacementCharacter), c.pictures) << c.what;
        EXPECT_EQ(view.picturesToTags(), c.text) << c.what;
        EXPECT_EQ(view.getMessageText(), c.text) << c.what;
        EXPECT_TRUE(view.toPlainText().isEmpty()) << c.what << ": sending empties the control";
    }
}

TEST_F(RichTextPictures, PlaceholdersAreFoundInOrderAndReplacedByName)
{
    // After conversion each tag is one character: known at 0, missing at 1, '-' at 2, missing2 at
    // 3, '-' at 4 and the lower-case missing at 5.
    view.insertText(known + missing + "-" + missing2 + "-" + missing.toLower());
    view.tagsToPictures(0);
    EXPECT_EQ(shownAt(0), picture);
    EXPECT_EQ(shownAt(1), placeholder);
    // The first placeholder is the earliest waiting name in document order, so known, which
    // resolved, is skipped.
    EXPECT_EQ(view.firstPlaceholder(), missing);

    // Replacing by name changes positions 1 and 5, the second of which differs only in letter
    // case; position 3 keeps waiting and becomes the first placeholder.
    view.replacePlaceholders(missing, other);
    EXPECT_EQ(shownAt(1), other);
    EXPECT_EQ(shownAt(5), other) << "every placeholder of the name, letter case ignored";
    EXPECT_EQ(shownAt(3), placeholder);
    EXPECT_EQ(view.firstPlaceholder(), missing2);

    // A failed download shows some other file; the name stays with the picture.
    view.replacePlaceholders(missing2, picture);
    EXPECT_TRUE(view.firstPlaceholder().isEmpty());
    EXPECT_EQ(view.picturesToTags(), known + missing + "-" + missing2 + "-" + missing.toLower());
}

// A failed picture keeps its name: retried it is a placeholder again, and a later copy
// replaces failed and waiting ones alike; a picture taller than its placeholder keeps the end
// of the conversation in view when it was there, and leaves a reader's place alone.
TEST_F(RichTextPictures, FailedPicturesAreRetriedOrRepairedAndTheEndStaysInView)
{
    // 400 pixels high against a 150-pixel view, so replacing a placeholder with it must lengthen
    // the scroll range.
    const QString tall = folder.filePath("tall.png");
    QImage(40, 400, QImage::Format_RGB32).save(tall);
    view.resize(300, 150);
    view.show();
    // Forty lines make the document taller than the view, so the scroll bar has a range before any
    // picture arrives.
    for (int line = 0; line < 40; ++line)
        view.insertText(QStringLiteral("line %1\n").arg(line));
    view.insertText(missing + missing2);
    view.tagsToPictures(0);
    // Failed names show the substitute file, are listed in the order they failed, and are no
    // longer offered as placeholders.
    view.failPlaceholders(missing, other);
    view.failPlaceholders(missing2, other);
    EXPECT_EQ(view.failedPictures(), (QStringList {missing, missing2}));
    EXPECT_TRUE(view.firstPlaceholder().isEmpty()) << "failed ones are not fetched by themselves";

    // A retry succeeds for a failed name, makes it a placeholder again and takes it off the failed
    // list.
    EXPECT_TRUE(view.retryFailed(missing2, placeholder));
    EXPECT_EQ(view.firstPlaceholder(), missing2);
    EXPECT_EQ(view.failedPictures(), QStringList {missing});

    // Events are processed so the layout is current before atEnd and the scroll maximum are read.
    view.scrollToEnd();
    QCoreApplication::processEvents();
    ASSERT_TRUE(view.atEnd());
    const int before = view.verticalScrollBar()->maximum();
    // Replacing by name also repairs a failed picture, not only waiting ones; the range grows and
    // the view follows the end.
    view.replacePlaceholders(missing, tall); // the failed one, repaired by a copy
    QCoreApplication::processEvents();
    EXPECT_GT(view.verticalScrollBar()->maximum(), before);
    EXPECT_TRUE(view.atEnd());
    EXPECT_TRUE(view.failedPictures().isEmpty());

    // Moving to the top stands for a reader further up; a later replacement must not move the
    // scroll value.
    view.verticalScrollBar()->setValue(0); // the user reads further up
    view.replacePlaceholders(missing2, tall);
    QCoreApplication::processEvents();
    EXPECT_EQ(view.verticalScrollBar()->value(), 0);
    EXPECT_TRUE(view.firstPlaceholder().isEmpty());
    EXPECT_TRUE(view.picturesToTags().endsWith(missing + missing2));
}

TEST_F(RichTextPictures, KeywordsBecomeTheirPicturesFromTheStartOn)
{
    view.insertText("Hello before\n");
    // Keywords are converted only from this position on, so "Hello before" keeps its text.
    const int start = view.endPosition();
    view.insertText("hello HELLO world, helloo");
    // Read against the expected text, each entry pairs a tag with the keyword after it. "hello"
    // matches in any letter case and as the start of "helloo", giving known, known, " world, " and
    // known followed by "o".
    view.keywordsToPictures(start, {known + "hello", missing + "world", known.left(10), known});
    EXPECT_EQ(view.picturesToTags(), "Hello before\n" + known + " " + known + " world, " + known + "o")
        << "before the start nothing changes; an unknown picture or an empty keyword changes nothing";
    // The first replaced keyword sits exactly at the start position.
    EXPECT_EQ(shownAt(start), picture);
}

TEST_F(RichTextPictures, TypedAddressesBecomeLinks)
{
    view.insertText("see " + known + "http://a.example/x?y=1, or www.b.example.\nmail mailto:c@d.example");
    view.tagsToPictures(0);
    view.markUrls(0);
    QStringList links;
    // Every fragment of every block is visited, and only anchor fragments are collected, with
    // their text and target.
    for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next())
        for (auto part = block.begin(); !part.atEnd(); ++part)
            if (part.fragment().charFormat().isAnchor())
                links.append(part.fragment().text() + " -> " + part.fragment().charFormat().anchorHref());
    EXPECT_EQ(links,
              (QStringList {"http://a.example/x?y=1 -> http://a.example/x?y=1", "www.b.example -> http://www.b.example",
                            "mailto:c@d.example -> mailto:c@d.example"}));
}

TEST_F(RichTextPictures, PicturesInsertedIntoTheInputBoxAreSentAsTheirNames)
{
    // In the input box a picture is inserted with its name, and getMessageText gives the name back
    // as a tag; a path with no file inserts nothing.
    RichTextView input(RichTextView::Role::InputBox);
    input.prepare();
    input.insertPlainText("look ");
    input.insertPictureFile(picture, known);
    input.insertPictureFile(folder.filePath("missing.png"), missing); // no file: nothing
    input.insertPlainText(" here");
    EXPECT_EQ(input.getMessageText(), "look " + known + " here");
}

TEST_F(RichTextPictures, PastedBitmapsAreSavedAndFilesReportedOnce)
{
    RichTextView input(RichTextView::Role::InputBox);
    input.prepare();
    QStringList pasted, dropped;
    // pasteImage reports one saved file path; dropFiles reports all pasted file paths as one
    // string.
    QObject::connect(&input, &RichTextView::pasteImage, [&](const QString& file) { pasted.append(file); });
    QObject::connect(&input, &RichTextView::dropFiles, [&](const QString& files) { dropped.append(files); });

    // setMimeData takes ownership of each QMimeData, so none is deleted here.
    auto* bitmap = new QMimeData; // the clipboard owns it
    QImage shot(7, 5, QImage::Format_RGB32);
    shot.fill(Qt::blue);
    bitmap->setImageData(shot);
    QApplication::clipboard()->setMimeData(bitmap, QClipboard::Clipboard);
    // A pasted bitmap is saved under pasteFolder as a .bmp of the same 7×5 size and only reported;
    // the test removes the file afterwards.
    input.paste();
    ASSERT_EQ(pasted.size(), 1);
    EXPECT_TRUE(pasted[0].startsWith(RichTextView::pasteFolder() + "/"));
    EXPECT_TRUE(pasted[0].endsWith(".bmp"));
    EXPECT_EQ(QImage(pasted[0]).size(), QSize(7, 5));
    EXPECT_EQ(input.getMessageText(), QString()) << "the control takes nothing itself";
    QFile::remove(pasted[0]);

    // Two file URLs come back as one string, their paths joined by a carriage return, and nothing
    // is inserted.
    auto* files = new QMimeData;
    files->setUrls({QUrl::fromLocalFile("/tmp/a b.txt"), QUrl::fromLocalFile("/tmp/c.zip")});
    QApplication::clipboard()->setMimeData(files, QClipboard::Clipboard);
    input.paste();
    EXPECT_EQ(dropped, QStringList {"/tmp/a b.txt\r/tmp/c.zip"});
    EXPECT_TRUE(input.toPlainText().isEmpty());

    // Plain text, unlike bitmaps and files, is inserted into the control.
    auto* text = new QMimeData;
    text->setText("plain");
    QApplication::clipboard()->setMimeData(text, QClipboard::Clipboard);
    input.paste();
    EXPECT_EQ(input.toPlainText(), "plain");
}

TEST_F(RichTextPictures, AnimatedGifsPlayWhereverTheyAreShown)
{
    // Two frames of one pixel, red then green, 20 ms each, looping.
    const QByteArray gif = QByteArray::fromHex("474946383961010001008000"
                                               "00ff000000ff00"
                                               "21ff0b4e45545343415045322e300301000000"
                                               "21f90400020000002c000000000100010000"
                                               "0202440100"
                                               "21f90400020000002c000000000100010000"
                                               "02024c0100"
                                               "3b");
    const QString file = folder.filePath("anim.gif");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(gif);
    out.close();
    const QString animated = QStringLiteral("{11111111111111111111111111111111}");
    // The GIF name resolves to the file written above; every other name, known included, resolves
    // to the still picture.
    view.pictureFile = [&](const QString& name) { return name == animated ? file : picture; };
    view.insertText(animated + " and " + animated + known);
    view.tagsToPictures(0);
    // The GIF is shown twice but shares one player.
    EXPECT_EQ(view.animationCount(), 1) << "one player for the file, however often it is shown";

    // Reads the frame the document currently holds for the GIF's URL; with no frame yet the colour
    // is invalid, so the waits keep polling.
    const auto shownColor = [&] {
        const QImage frame =
            view.document()->resource(QTextDocument::ImageResource, QUrl::fromLocalFile(file)).value<QImage>();
        return frame.isNull() ? QColor() : frame.pixelColor(0, 0);
    };
    // Seeing both colours in turn shows the frames advancing, and the text still converts back
    // unchanged.
    EXPECT_TRUE(testsupport::waitFor([&] { return shownColor() == QColor(0, 255, 0); }));
    EXPECT_TRUE(testsupport::waitFor([&] { return shownColor() == QColor(255, 0, 0); }));
    EXPECT_EQ(view.picturesToTags(), animated + " and " + animated + known);

    // Preparing the view again drops every player.
    view.prepare();
    EXPECT_EQ(view.animationCount(), 0);
}

} // namespace telmir
