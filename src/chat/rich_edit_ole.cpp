/*
 * Extends QTextEdit into the chat's text views: a read-only history view and a plain-text input
 * box, chosen by role. A separate writer cursor appends at the end with the current writeFormat_,
 * which the style setters change before each InsertText; callers bracket a message with BeginBlock
 * and EndBlock. After text is written, TagsToPictures replaces brace-enclosed picture tags with
 * embedded images, and MarkLinks turns <a>…</a> spans into anchors. Mouse press and release report
 * a clicked anchor as URLClick.
 */
#include "rich_edit_ole.h"

#include "chat/chat_fonts.h"
#include "store/special_pictures.h"

#include <QApplication>
#include <cctype>
#include <QImage>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>

namespace {

// These properties are stored on each inserted image's format: the tag it came from and whether it
// is a placeholder.
constexpr int PictureNameProperty = QTextFormat::UserProperty + 1;
constexpr int PlaceholderProperty = QTextFormat::UserProperty + 2;
// A picture tag is "{" plus 32 hexadecimal digits plus "}".
constexpr int PictureTagLength = 34;
constexpr int HistoryIndent = 6;
constexpr int BodyIndent = 10;
constexpr int NoticeIndent = 4;
const QColor OutgoingHeaderColor(98, 126, 1);
const QColor NoticeColor(0, 0, 128);

TFontFormat HeaderFont()
{
    return TFontFormat{}; // 宋体, 9 points, regular, black
}

// Line breaks from any peer as the document's, and no character the document would take
// for an embedded object: only real pictures may be objects.
QString DocumentText(const QString& text)
{
    QString result = text;
    // CRLF is replaced first, so it becomes one line break instead of two.
    result.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    result.replace(u'\r', u'\n');
    result.remove(QChar::ObjectReplacementCharacter);
    result.remove(QChar::Null);
    return result;
}

} // namespace

bool TRichEditOle::IsPictureTag(QStringView text)
{
    // A tag of 33 or 35 characters fails on length before its digits are read.
    if (text.size() != PictureTagLength || text.front() != u'{' || text.back() != u'}')
        return false;
    for (const QChar digit : text.sliced(1, PictureTagLength - 2))
        if (digit.unicode() > 0x7F || !isxdigit(digit.unicode()))
            return false;
    return true;
}

TRichEditOle::TRichEditOle(TRole role, QWidget* parent) : QTextEdit(parent), role_(role), writer_(document())
{
    if (role_ == TRole::HistoryView) {
        setReadOnly(true);
        // The history view is read-only, but its links can still be clicked through the
        // text-browser interaction flags.
        setTextInteractionFlags(Qt::TextBrowserInteraction);
    } else {
        setAcceptRichText(false); // pasted text takes the user's font
    }
    writeFormat_ = CharFormatOf(HeaderFont());
}

void TRichEditOle::Prepare()
{
    clear();
    // The writer is recreated after clear(), so it points into the emptied document.
    writer_ = QTextCursor(document());
    if (role_ == TRole::HistoryView)
        SetParagraphIndent(HistoryIndent);
}

void TRichEditOle::ApplyFont(const TFontFormat& font)
{
    writeFormat_ = CharFormatOf(font);
    if (role_ != TRole::InputBox)
        return;
    // What is there and what is typed next; no change notice for a change of looks.
    const QSignalBlocker blocker(this);
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    all.mergeCharFormat(writeFormat_);
    mergeCurrentCharFormat(writeFormat_);
    // Setting the default font as well means an emptied box still types in the chosen font.
    document()->setDefaultFont(FontOf(font));
}

void TRichEditOle::ApplyBodyFont(const TFontFormat& font)
{
    writeFormat_ = CharFormatOf(font);
    SetParagraphIndent(BodyIndent);
}

void TRichEditOle::SetHeaderStyle(bool outgoing)
{
    writeFormat_ = CharFormatOf(HeaderFont());
    writeFormat_.setForeground(outgoing ? OutgoingHeaderColor : QApplication::palette().color(QPalette::Highlight));
    SetParagraphIndent(0);
}

void TRichEditOle::SetNoticeStyle()
{
    writeFormat_ = CharFormatOf(HeaderFont());
    writeFormat_.setForeground(NoticeColor);
    SetParagraphIndent(NoticeIndent);
}

void TRichEditOle::SetParagraphIndent(int firstLine)
{
    QTextBlockFormat block = writer_.blockFormat();
    // A left margin, not a first-line indent, so wrapped lines line up with the first one.
    block.setLeftMargin(firstLine); // wrapped lines line up with the first
    block.setTextIndent(0);
    block.setRightMargin(role_ == TRole::HistoryView ? HistoryIndent : 0);
    writer_.setBlockFormat(block);
}

void TRichEditOle::BeginBlock()
{
    writer_.movePosition(QTextCursor::End);
    // A new block is added only after existing text, so the document never starts with an empty
    // line.
    if (!document()->isEmpty())
        writer_.insertBlock();
}

void TRichEditOle::EndBlock(bool scroll)
{
    writer_.movePosition(QTextCursor::End);
    const QTextBlock last = document()->lastBlock();
    // A block's length counts its separator, so a length of 1 means the last block is empty, and
    // deleting the previous character joins it back.
    if (last.length() <= 1 && last.previous().isValid())
        writer_.deletePreviousChar(); // the empty line left by a text that ended with a line feed
    if (scroll)
        ScrollToEnd();
}

void TRichEditOle::InsertText(const QString& text)
{
    writer_.insertText(DocumentText(text), writeFormat_);
}

int TRichEditOle::EndPosition() const
{
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    return end.position();
}

void TRichEditOle::ScrollToEnd()
{
    if (role_ == TRole::InputBox) {
        moveCursor(QTextCursor::End);
        ensureCursorVisible();
    }
    // Asking for the size forces layout, so maximum() covers the text just written.
    document()->size(); // lays the document out, so the scroll range is up to date
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void TRichEditOle::LockRedraw(bool locked)
{
    setUpdatesEnabled(!locked);
}

void TRichEditOle::MarkLinks(int start)
{
    static const QString Open = QStringLiteral("<a>");
    static const QString Close = QStringLiteral("</a>");
    int from = start;
    for (;;) {
        QTextCursor open = document()->find(Open, from);
        if (open.isNull())
            return;
        // Inserting over the found marker replaces "<a>" with a space; linkStart then sits just
        // after that space.
        open.insertText(QStringLiteral(" "));
        const int linkStart = open.position();
        QTextCursor close = document()->find(Close, linkStart);
        if (!close.isNull()) {
            close.insertText(QStringLiteral(" "));
            QTextCursor link(document());
            link.setPosition(linkStart);
            // The selection ends before the space that replaced "</a>". For example,
            // "x<a>site</a>y" becomes "x site y", with "site" as the anchor and its href.
            link.setPosition(close.position() - 1, QTextCursor::KeepAnchor);
            QTextCharFormat format;
            format.setAnchor(true);
            format.setAnchorHref(link.selectedText());
            format.setForeground(QApplication::palette().color(QPalette::Link));
            format.setFontUnderline(true);
            link.mergeCharFormat(format);
        }
        // The search resumes after the link. An "<a>" with no closing marker is only replaced by a
        // space.
        from = linkStart;
    }
}

void TRichEditOle::TagsToPictures(int start)
{
    if (!PictureFile)
        return;
    QTextCursor range(document());
    // The start is clamped to the document, so a stale position cannot put the cursor outside it.
    range.setPosition(qBound(0, start, EndPosition()));
    range.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    const QString text = range.selectedText();
    const QString placeholderFile = PictureFile(DownloadPlaceholderPicture);

    // Example: a tag at text index 5 is removed (34 characters) and a picture is inserted (1
    // character), so shift becomes 33. A next tag at text index 50 then lies at document position
    // start + 17.
    int shift = 0; // how far the document has moved against `text`
    for (qsizetype brace = text.indexOf(u'{'); brace >= 0; brace = text.indexOf(u'{', brace + 1)) {
        const QStringView tag = QStringView(text).mid(brace, PictureTagLength);
        if (!IsPictureTag(tag))
            continue;
        QTextCursor at(document());
        at.setPosition(start + int(brace) - shift);
        at.setPosition(at.position() + PictureTagLength, QTextCursor::KeepAnchor);
        at.removeSelectedText();
        shift += PictureTagLength;

        const QString name = tag.toString();
        const QString file = PictureFile(name);
        const int tagPosition = at.position();
        writer_.setPosition(tagPosition);
        if (!file.isEmpty())
            InsertPicture(file, name, false);
        else if (!placeholderFile.isEmpty())
            InsertPicture(placeholderFile, name, true);
        // When no picture was inserted (empty names or a file that does not load), only the
        // removal counts toward shift.
        if (writer_.position() != tagPosition)
            shift -= 1; // the picture takes one character
        // Together with the loop's +1, this skips past the whole tag in `text`.
        brace += PictureTagLength - 1;
    }
    // The writer goes back to the end, so later text is appended after everything.
    writer_.movePosition(QTextCursor::End);
}

void TRichEditOle::InsertPicture(const QString& file, const QString& name, bool placeholder)
{
    const QImage picture(file);
    if (picture.isNull())
        return; // a file that does not load is not inserted
    const QUrl key = QUrl::fromLocalFile(file);
    // The image is registered under its file URL, which is also the format's name;
    // SelectedPictureFile turns that name back into the file.
    document()->addResource(QTextDocument::ImageResource, key, picture);
    QTextImageFormat format;
    format.setName(key.toString());
    format.setProperty(PictureNameProperty, name.left(PictureTagLength));
    format.setProperty(PlaceholderProperty, placeholder);
    writer_.insertImage(format);
}

QString TRichEditOle::GetMessageText()
{
    const QString text = toPlainText();
    clear();
    // The writer is recreated on the emptied document, just as in Prepare.
    writer_ = QTextCursor(document());
    return text;
}

QString TRichEditOle::SelectedPictureFile() const
{
    const QTextCursor selection = textCursor();
    // Exactly one selected character is needed.
    if (selection.selectionEnd() - selection.selectionStart() != 1)
        return {};
    QTextCursor picture(document());
    picture.setPosition(selection.selectionEnd());
    // Placing the cursor at the selection's end makes charFormat the selected character's format.
    const QTextCharFormat format = picture.charFormat(); // the format of the character before
    if (!format.isImageFormat())
        return {};
    return QUrl(format.toImageFormat().name()).toLocalFile();
}

void TRichEditOle::resizeEvent(QResizeEvent* event)
{
    const QScrollBar* bar = verticalScrollBar();
    // Only a history view already scrolled to the bottom is kept at the bottom after the resize.
    const bool atEnd = role_ == TRole::HistoryView && bar->value() == bar->maximum();
    QTextEdit::resizeEvent(event);
    if (atEnd)
        ScrollToEnd();
}

void TRichEditOle::mousePressEvent(QMouseEvent* event)
{
    // The anchor under a left press is remembered. URLClick fires only when the release lands on
    // the same anchor, so dragging off a link cancels the click.
    pressedAnchor_ = event->button() == Qt::LeftButton ? anchorAt(event->position().toPoint()) : QString();
    QTextEdit::mousePressEvent(event);
}

void TRichEditOle::mouseReleaseEvent(QMouseEvent* event)
{
    QTextEdit::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || pressedAnchor_.isEmpty())
        return;
    const QString anchor = anchorAt(event->position().toPoint());
    if (anchor == pressedAnchor_)
        emit URLClick(anchor);
    pressedAnchor_.clear();
}
