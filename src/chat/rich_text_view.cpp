/*
 * Shows chat text in two roles: a read-only history view that appends through its own writing
 * cursor, and an input box whose content is read back as message text. The writing methods share
 * writer_ and writeFormat_: beginBlock opens a paragraph at the end, the style setters change
 * format and indent, insertText writes with that format, and endBlock trims a trailing empty line.
 * markLinks, markUrls and tagsToPictures rework everything from a given start position, such as an
 * earlier endPosition, to the end. Pictures are image characters whose custom format properties
 * record the tag they stand for and whether they are placeholders or failed downloads. Later
 * downloads, failures and retries find them by walking fragments, and mouse releases turn links,
 * resend actions and failed pictures into signals.
 */
#include "rich_text_view.h"

#include "chat/chat_fonts.h"
#include "core/picture_requests.h"
#include "store/special_pictures.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QDeadlineTimer>
#include <QMimeData>
#include <QRegularExpression>
#include <cctype>
#include <QImage>
#include <QImageReader>
#include <QMovie>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>
#include <vector>

namespace telmir {

namespace {

// Holds the picture tag a picture character stands for, so picturesToTags can write it back and
// downloads can find it.
constexpr int PictureNameProperty = QTextFormat::UserProperty + 1;
// True while a picture shows the download placeholder in place of its real file.
constexpr int PlaceholderProperty = QTextFormat::UserProperty + 2;
constexpr int FailedProperty = QTextFormat::UserProperty + 3;      // a placeholder whose download failed
constexpr int WaitingMarkProperty = QTextFormat::UserProperty + 4; // the handle of a waiting message
constexpr int ResendProperty = QTextFormat::UserProperty + 5;      // the resend action of that mark
const QColor waitingMarkColor(200, 0, 0);
// A tag is '{', 32 hex digits and '}'.
constexpr int PictureTagLength = 34;
// Used both as the history view's left indent and as its right margin.
constexpr int HistoryIndent = 6;
constexpr int BodyIndent = 10;
constexpr int NoticeIndent = 4;
const QColor outgoingHeaderColor(98, 126, 1);
const QColor noticeColor(0, 0, 128);

// Every header and notice format starts from this default-constructed font before its colour is
// set.
FontFormat headerFont()
{
    return FontFormat {}; // 宋体, 9 points, regular, black
}

// Line breaks from any peer as the document's, and no character the document would take
// for an embedded object: only real pictures may be objects.
QString documentText(const QString& text)
{
    // CRLF is turned into one line feed before lone CRs, so a Windows line break does not become
    // two lines.
    QString result = text;
    result.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    result.replace(u'\r', u'\n');
    result.remove(QChar::ObjectReplacementCharacter);
    result.remove(QChar::Null);
    return result;
}

} // namespace

// True only for exactly 34 characters with braces at both ends and hex digits between, matched
// case-insensitively.
bool RichTextView::isPictureTag(QStringView text)
{
    if (text.size() != PictureTagLength || text.front() != u'{' || text.back() != u'}')
        return false;
    // Non-ASCII code units are rejected first: isxdigit is only defined for values an unsigned
    // char can hold.
    for (const QChar digit : text.sliced(1, PictureTagLength - 2))
        if (digit.unicode() > 0x7F || !isxdigit(digit.unicode()))
            return false;
    return true;
}

// writer_ is a cursor on the document separate from the user's caret, so history can be written
// without moving any selection.
RichTextView::RichTextView(Role role, QWidget* parent) : QTextEdit(parent), role_(role), writer_(document())
{
    if (role_ == Role::HistoryView) {
        setReadOnly(true);
        setTextInteractionFlags(Qt::TextBrowserInteraction);
    } else {
        // Only the input box keeps QTextEdit's editing flags.
        setAcceptRichText(false); // pasted text takes the user's font
    }
    writeFormat_ = charFormatOf(headerFont());
}

void RichTextView::prepare()
{
    // Movies go first, so no frame can write a resource into the document being cleared.
    clearAnimations();
    clear();
    // A fresh writing cursor at the start of the emptied document.
    writer_ = QTextCursor(document());
    if (role_ == Role::HistoryView)
        setParagraphIndent(HistoryIndent);
}

void RichTextView::applyFont(const FontFormat& font)
{
    // Only the input box rewrites existing text; the other role just uses the new format for what
    // is written next.
    writeFormat_ = charFormatOf(font);
    if (role_ != Role::InputBox)
        return;
    // What is there and what is typed next; no change notice for a change of looks.
    const QSignalBlocker blocker(this);
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    // Merging keeps pictures and other properties and changes only the font attributes.
    all.mergeCharFormat(writeFormat_);
    mergeCurrentCharFormat(writeFormat_);
    document()->setDefaultFont(fontOf(font));
}

void RichTextView::applyBodyFont(const FontFormat& font)
{
    writeFormat_ = charFormatOf(font);
    setParagraphIndent(BodyIndent);
}

void RichTextView::setHeaderStyle(bool outgoing)
{
    writeFormat_ = charFormatOf(headerFont());
    // Outgoing headers use a fixed colour; others follow the palette's highlight colour, so they
    // change with the theme.
    writeFormat_.setForeground(outgoing ? outgoingHeaderColor : QApplication::palette().color(QPalette::Highlight));
    setParagraphIndent(0);
}

void RichTextView::setNoticeStyle()
{
    writeFormat_ = charFormatOf(headerFont());
    writeFormat_.setForeground(noticeColor);
    setParagraphIndent(NoticeIndent);
}

// Changes the block at writer_; insertBlock copies the current block format, so the indent also
// carries into the blocks that follow.
void RichTextView::setParagraphIndent(int firstLine)
{
    QTextBlockFormat block = writer_.blockFormat();
    block.setLeftMargin(firstLine); // wrapped lines line up with the first
    block.setTextIndent(0);
    // The right margin only applies in the history view.
    block.setRightMargin(role_ == Role::HistoryView ? HistoryIndent : 0);
    writer_.setBlockFormat(block);
}

void RichTextView::beginBlock()
{
    writer_.movePosition(QTextCursor::End);
    // The very first paragraph reuses the document's initial empty block instead of leaving a
    // blank line above it.
    if (!document()->isEmpty())
        writer_.insertBlock();
}

void RichTextView::endBlock(bool scroll)
{
    writer_.movePosition(QTextCursor::End);
    const QTextBlock last = document()->lastBlock();
    // A last block of length 1 holds only its separator; deleting the character before it joins it
    // to the previous block.
    if (last.length() <= 1 && last.previous().isValid())
        writer_.deletePreviousChar(); // the empty line left by a text that ended with a line feed
    if (scroll)
        scrollToEnd();
}

// Line feeds in the text become new blocks that inherit the current block format.
void RichTextView::insertText(const QString& text) { writer_.insertText(documentText(text), writeFormat_); }

int RichTextView::endPosition() const
{
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    return end.position();
}

void RichTextView::scrollToEnd()
{
    if (role_ == Role::InputBox) {
        moveCursor(QTextCursor::End);
        ensureCursorVisible();
    }
    document()->size(); // lays the document out, so the scroll range is up to date
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void RichTextView::lockRedraw(bool locked) { setUpdatesEnabled(!locked); }

// Each "<a>" and "</a>" becomes a space and the text between becomes a link whose href is that
// text. For "see <a>x.com</a> now" the result is "see  x.com  now" with x.com underlined. find
// matches case-insensitively, so "<A>" counts too; an "<a>" with no closing tag still becomes a
// space.
void RichTextView::markLinks(int start)
{
    static const QString Open = QStringLiteral("<a>");
    static const QString Close = QStringLiteral("</a>");
    int from = start;
    for (;;) {
        QTextCursor open = document()->find(Open, from);
        if (open.isNull())
            return;
        open.insertText(QStringLiteral(" "));
        const int linkStart = open.position();
        QTextCursor close = document()->find(Close, linkStart);
        if (!close.isNull()) {
            close.insertText(QStringLiteral(" "));
            QTextCursor link(document());
            link.setPosition(linkStart);
            // The end stops before the space that replaced "</a>".
            link.setPosition(close.position() - 1, QTextCursor::KeepAnchor);
            QTextCharFormat format;
            format.setAnchor(true);
            format.setAnchorHref(link.selectedText());
            format.setForeground(QApplication::palette().color(QPalette::Link));
            format.setFontUnderline(true);
            link.mergeCharFormat(format);
        }
        // The next search starts after the replaced opening tag, so text already handled is not
        // searched twice for an opening tag.
        from = linkStart;
    }
}

void RichTextView::markUrls(int start)
{
    // Excluding U+FFFC and U+2029 keeps a picture or a block break from being swallowed into an
    // address.
    static const QRegularExpression Url(
        QStringLiteral(R"((?:https?://|ftp://|mailto:|www\.)[^\s<>"\x{FFFC}\x{2029}]+)"),
        QRegularExpression::CaseInsensitiveOption);
    QTextCursor range(document());
    range.setPosition(qBound(0, start, endPosition()));
    range.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    const QString text = range.selectedText(); // one character for each position
    for (auto match = Url.globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        QString href = found.captured();
        while (!href.isEmpty() && QStringLiteral(".,;:!?)'").contains(href.back()))
            href.chop(1); // the sentence's punctuation is not the address's
        QTextCursor link(document());
        link.setPosition(range.selectionStart() + int(found.capturedStart()));
        link.setPosition(link.position() + int(href.size()), QTextCursor::KeepAnchor);
        // The cursor's format is that of the last character of the match, so text already made a
        // link by markLinks is left alone.
        if (link.charFormat().isAnchor())
            continue;
        QTextCharFormat format;
        format.setAnchor(true);
        format.setAnchorHref(
            href.startsWith(QLatin1String("www."), Qt::CaseInsensitive) ? QStringLiteral("http://") + href : href);
        format.setForeground(QApplication::palette().color(QPalette::Link));
        format.setFontUnderline(true);
        link.mergeCharFormat(format);
    }
}

void RichTextView::tagsToPictures(int start)
{
    // Without the lookup function no tag can be resolved, so the tags stay as text.
    if (!pictureFile)
        return;
    QTextCursor range(document());
    range.setPosition(qBound(0, start, endPosition()));
    range.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    const QString text = range.selectedText();
    const QString placeholderFile = pictureFile(downloadPlaceholderPicture);

    // Each tag removes 34 characters and a shown picture adds one back. With start 100 and tags at
    // offsets 0 and 34 of text, the first is found at 100 and shift becomes 33; the second is at
    // 100 + 34 - 33 = 101, right after the first picture.
    int shift = 0; // how far the document has moved against `text`
    for (qsizetype brace = text.indexOf(u'{'); brace >= 0; brace = text.indexOf(u'{', brace + 1)) {
        const QStringView tag = QStringView(text).mid(brace, PictureTagLength);
        if (!isPictureTag(tag))
            continue;
        QTextCursor at(document());
        at.setPosition(start + int(brace) - shift);
        at.setPosition(at.position() + PictureTagLength, QTextCursor::KeepAnchor);
        at.removeSelectedText();
        shift += PictureTagLength;

        const QString name = tag.toString();
        const QString file = pictureFile(name);
        const int tagPosition = at.position();
        writer_.setPosition(tagPosition);
        // A known file shows the picture; otherwise the placeholder file shows it, keeping the tag
        // so a later download can replace it. If neither loads, the tag is removed and nothing
        // replaces it.
        if (!file.isEmpty())
            insertPicture(file, name, false);
        else if (!placeholderFile.isEmpty())
            insertPicture(placeholderFile, name, true);
        if (writer_.position() != tagPosition)
            shift -= 1; // the picture takes one character
        // Together with the loop's +1 this skips past the whole tag.
        brace += PictureTagLength - 1;
    }
    // Back to the end, so later writes append again.
    writer_.movePosition(QTextCursor::End);
    if (settings.newpictext)
        keywordsToPictures(start, charPictureList);
}

void RichTextView::keywordsToPictures(int start, const QStringList& keywordPictures)
{
    if (!pictureFile)
        return;
    for (const QString& line : keywordPictures) {
        // Each entry is a 34-character picture tag followed by the keyword it replaces; an entry
        // with no keyword, or whose picture has no file, is skipped.
        const QString name = line.left(PictureTagLength);
        const QString keyword = line.mid(PictureTagLength);
        const QString file = keyword.isEmpty() ? QString() : pictureFile(name);
        if (file.isEmpty())
            continue;
        int from = qBound(0, start, endPosition());
        // find is case-insensitive here, and every occurrence from start onwards is replaced.
        for (QTextCursor found = document()->find(keyword, from); !found.isNull();
             found = document()->find(keyword, from)) {
            const int at = found.selectionStart();
            found.removeSelectedText();
            writer_.setPosition(at);
            insertPicture(file, name, false);
            // Searching resumes after the inserted picture, so each occurrence is handled once.
            from = writer_.position();
        }
    }
    writer_.movePosition(QTextCursor::End);
}

std::optional<QTextImageFormat> RichTextView::pictureFormat(const QString& file, const QString& name, bool placeholder)
{
    const QImage picture(file);
    if (picture.isNull())
        return std::nullopt; // a file that does not load is not shown
    // The file's URL is the resource key, so every use of one file shares a single image and its
    // animation.
    const QUrl key = QUrl::fromLocalFile(file);
    document()->addResource(QTextDocument::ImageResource, key, picture);
    animate(file, key);
    QTextImageFormat format;
    format.setName(key.toString());
    // Stored as at most 34 characters.
    format.setProperty(PictureNameProperty, name.left(PictureTagLength));
    format.setProperty(PlaceholderProperty, placeholder);
    return format;
}

void RichTextView::insertPicture(const QString& file, const QString& name, bool placeholder)
{
    if (const auto format = pictureFormat(file, name, placeholder))
        writer_.insertImage(*format);
}

// In the input box the picture goes in at the user's caret, in the other role at the writing
// position.
void RichTextView::insertPictureFile(const QString& file, const QString& name)
{
    const auto format = pictureFormat(file, name, false);
    if (!format)
        return;
    if (role_ == Role::InputBox)
        textCursor().insertImage(*format);
    else
        writer_.insertImage(*format);
}

// An animated picture plays: each new frame replaces the document's resource of the file, so
// every place that shows the file moves along.
void RichTextView::animate(const QString& file, const QUrl& key)
{
    if (movies_.contains(file))
        return;
    QImageReader reader(file);
    // A format that cannot animate, or a single frame, stays the still image already registered.
    if (!reader.supportsAnimation() || reader.imageCount() == 1)
        return;
    // Parented to this view, and kept in movies_ so each file has at most one movie.
    auto* movie = new QMovie(file, QByteArray(), this);
    if (!movie->isValid()) {
        delete movie;
        return;
    }
    movies_.insert(file, movie);
    connect(movie, &QMovie::frameChanged, this, [this, movie, key] {
        document()->addResource(QTextDocument::ImageResource, key, movie->currentImage());
        viewport()->update();
    });
    movie->start();
}

void RichTextView::clearAnimations()
{
    // Deleting the movies also ends their frame connections.
    qDeleteAll(movies_);
    movies_.clear();
}

// Calls visit with the document position and format of each picture character in order; a false
// return stops the walk.
template <class Visit> void RichTextView::forEachPicture(Visit&& visit) const
{
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment part = fragment.fragment();
            if (part.isValid() && part.charFormat().isImageFormat())
                // Equal pictures side by side share one fragment, one character each.
                for (int i = 0; i < part.length(); ++i)
                    if (!visit(part.position() + i, part.charFormat().toImageFormat()))
                        return;
        }
}

// Turns the document back into plain text: block breaks become line feeds and each picture becomes
// its stored tag, or nothing if it has none. Placeholders keep their tags, so they survive the
// round trip.
QString RichTextView::picturesToTags() const
{
    QString text;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        if (block != document()->begin())
            text += u'\n';
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment part = fragment.fragment();
            if (!part.isValid())
                continue;
            if (part.charFormat().isImageFormat())
                text += part.charFormat().property(PictureNameProperty).toString().repeated(part.length());
            else
                text += part.text();
        }
    }
    // U+2028 is a line break within a paragraph, as shift+enter makes.
    text.replace(QChar::LineSeparator, u'\n');
    text.replace(QChar::Nbsp, u' ');
    return text;
}

// The text is taken before the document is cleared; the box is then empty and writer_ starts over.
QString RichTextView::getMessageText()
{
    const QString text = emoticonCodesToTags(picturesToTags(), emoticonList);
    clearAnimations();
    clear();
    writer_ = QTextCursor(document());
    return text;
}

// Returns the tag of the first placeholder in document order, or an empty string when there is
// none.
QString RichTextView::firstPlaceholder() const
{
    QString name;
    forEachPicture([&name](int, const QTextImageFormat& format) {
        if (!format.property(PlaceholderProperty).toBool())
            return true;
        name = format.property(PictureNameProperty).toString();
        return false;
    });
    return name;
}

void RichTextView::replacePlaceholders(const QString& name, const QString& file)
{
    // Positions are gathered first and changed afterwards, so no format is changed while the
    // fragments are being walked; a format change does not move any position.
    std::vector<int> positions;
    forEachPicture([&](int position, const QTextImageFormat& format) {
        // Failed pictures match as well, so a download that succeeds after a failure still shows.
        // Tags compare case-insensitively.
        if ((format.property(PlaceholderProperty).toBool() || format.property(FailedProperty).toBool())
            && format.property(PictureNameProperty).toString().compare(name, Qt::CaseInsensitive) == 0)
            positions.push_back(position);
        return true;
    });
    if (positions.empty())
        return;
    // Taken before any format changes, while the scroll bar still shows whether the view was at
    // the end.
    const bool keepEnd = atEnd(); // a picture taller than its placeholder must not push the end away
    const auto format = pictureFormat(file, name, false);
    for (const int position : positions) {
        QTextCursor at(document());
        at.setPosition(position);
        at.setPosition(position + 1, QTextCursor::KeepAnchor);
        if (format) {
            // Matching is case-insensitive, so the spelling of the tag stored at each place is
            // kept.
            QTextImageFormat shown = *format; // each keeps its own name as it was written
            shown.setProperty(PictureNameProperty, at.charFormat().property(PictureNameProperty));
            at.setCharFormat(shown);
        } else {
            // Nothing to show: the placeholder stays, but stands for nothing any more.
            QTextImageFormat plain = at.charFormat().toImageFormat();
            plain.setProperty(PlaceholderProperty, false);
            plain.setProperty(FailedProperty, false);
            at.setCharFormat(plain);
        }
    }
    if (keepEnd)
        scrollToEnd();
}

// Only waiting placeholders become failed; pictures already failed or shown are left alone. If
// failedFile does not load, each keeps its current image and only its properties and tooltip
// change.
void RichTextView::failPlaceholders(const QString& name, const QString& failedFile)
{
    std::vector<int> positions;
    forEachPicture([&](int position, const QTextImageFormat& format) {
        if (format.property(PlaceholderProperty).toBool()
            && format.property(PictureNameProperty).toString().compare(name, Qt::CaseInsensitive) == 0)
            positions.push_back(position);
        return true;
    });
    if (positions.empty())
        return;
    const auto shown = pictureFormat(failedFile, name, false);
    for (const int position : positions) {
        QTextCursor at(document());
        at.setPosition(position);
        at.setPosition(position + 1, QTextCursor::KeepAnchor);
        QTextImageFormat failed = shown ? *shown : at.charFormat().toImageFormat();
        failed.setProperty(PictureNameProperty, at.charFormat().property(PictureNameProperty));
        failed.setProperty(PlaceholderProperty, false);
        failed.setProperty(FailedProperty, true);
        failed.setToolTip(QStringLiteral("图片接收失败，单击重试"));
        at.setCharFormat(failed);
    }
}

// Each failed tag once, in document order, with duplicates found case-insensitively.
QStringList RichTextView::failedPictures() const
{
    QStringList names;
    forEachPicture([&](int, const QTextImageFormat& format) {
        const QString name = format.property(PictureNameProperty).toString();
        if (format.property(FailedProperty).toBool() && !names.contains(name, Qt::CaseInsensitive))
            names.append(name);
        return true;
    });
    return names;
}

// An empty name retries every failed picture. Each goes back to a placeholder that keeps its own
// tag, and the result tells whether any was found.
bool RichTextView::retryFailed(const QString& name, const QString& placeholderFile)
{
    std::vector<int> positions;
    forEachPicture([&](int position, const QTextImageFormat& format) {
        if (format.property(FailedProperty).toBool()
            && (name.isEmpty()
                || format.property(PictureNameProperty).toString().compare(name, Qt::CaseInsensitive) == 0))
            positions.push_back(position);
        return true;
    });
    const auto shown = pictureFormat(placeholderFile, downloadPlaceholderPicture, true);
    for (const int position : positions) {
        QTextCursor at(document());
        at.setPosition(position);
        at.setPosition(position + 1, QTextCursor::KeepAnchor);
        QTextImageFormat waiting = shown ? *shown : at.charFormat().toImageFormat();
        waiting.setProperty(PictureNameProperty, at.charFormat().property(PictureNameProperty));
        waiting.setProperty(PlaceholderProperty, true);
        waiting.setProperty(FailedProperty, false);
        waiting.setToolTip(QString());
        at.setCharFormat(waiting);
    }
    return !positions.empty();
}

bool RichTextView::atEnd() const
{
    const QScrollBar* bar = verticalScrollBar();
    // Also true when there is nothing to scroll, as the maximum is then 0.
    return bar->value() >= bar->maximum();
}

// Writes the mark and then its resend action at the writing position. Both carry the handle, so
// removeWaitingMark removes both and a click on the action reports the handle.
void RichTextView::insertWaitingMark(std::uint32_t handle)
{
    QTextCharFormat mark = writeFormat_;
    mark.setForeground(waitingMarkColor);
    mark.setFontUnderline(false);
    // Neither part is a link, so clicks reach the property checks in mouseReleaseEvent instead of
    // urlClick.
    mark.setAnchor(false);
    mark.setProperty(WaitingMarkProperty, qulonglong(handle));
    writer_.insertText(QStringLiteral("  未送达 "), mark);
    QTextCharFormat action = mark;
    action.setFontUnderline(true);
    action.setProperty(ResendProperty, true);
    action.setToolTip(QStringLiteral("对方上线时自动发送；单击立即重发"));
    writer_.insertText(QStringLiteral("重发"), action);
    // What follows is written without the mark.
    writer_.setCharFormat(writeFormat_);
}

void RichTextView::removeWaitingMark(std::uint32_t handle)
{
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd();) {
            const QTextFragment part = fragment.fragment();
            ++fragment;
            // Checking hasProperty as well matters for handle 0, since a format without the
            // property also reads as 0.
            if (!part.isValid() || part.charFormat().property(WaitingMarkProperty).toULongLong() != handle
                || !part.charFormat().hasProperty(WaitingMarkProperty))
                continue;
            QTextCursor at(document());
            at.setPosition(part.position());
            at.setPosition(part.position() + part.length(), QTextCursor::KeepAnchor);
            at.removeSelectedText();
            // The iterator was already advanced, but removal changes the block's fragments, so the
            // walk starts again from the block's start.
            fragment = block.begin(); // the block changed under the walk
        }
    }
}

// Each handle once, in document order.
QList<std::uint32_t> RichTextView::waitingMarks() const
{
    QList<std::uint32_t> handles;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextCharFormat format = fragment.fragment().charFormat();
            if (format.hasProperty(WaitingMarkProperty)) {
                const auto handle = std::uint32_t(format.property(WaitingMarkProperty).toULongLong());
                if (!handles.contains(handle))
                    handles.append(handle);
            }
        }
    return handles;
}

std::optional<QTextCharFormat> RichTextView::formatAt(const QPoint& point) const
{
    // The point is in viewport coordinates; adding the scroll offsets gives document coordinates.
    // An exact hit gives -1 away from any character.
    const int position = document()->documentLayout()->hitTest(
        point + QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value()), Qt::ExactHit);
    if (position < 0)
        return std::nullopt;
    QTextCursor at(document());
    at.setPosition(position);
    // A cursor with a selection reports the format of the character before its position, which
    // here is the character under the point.
    at.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    return at.charFormat();
}

// Only a selection of exactly one character that is a picture gives a file; its name holds the
// file URL set by pictureFormat, and for a placeholder that is the placeholder's file.
QString RichTextView::selectedPictureFile() const
{
    const QTextCursor selection = textCursor();
    if (selection.selectionEnd() - selection.selectionStart() != 1)
        return {};
    QTextCursor picture(document());
    picture.setPosition(selection.selectionEnd());
    const QTextCharFormat format = picture.charFormat(); // the format of the character before
    if (!format.isImageFormat())
        return {};
    return QUrl(format.toImageFormat().name()).toLocalFile();
}

void RichTextView::resizeEvent(QResizeEvent* event)
{
    const QScrollBar* bar = verticalScrollBar();
    // Read before the base resize changes the scroll range; only the history view follows its end.
    const bool atEnd = role_ == Role::HistoryView && bar->value() == bar->maximum();
    QTextEdit::resizeEvent(event);
    if (atEnd)
        scrollToEnd();
}

void RichTextView::mousePressEvent(QMouseEvent* event)
{
    // Only a left press on a link is remembered.
    pressedAnchor_ = event->button() == Qt::LeftButton ? anchorAt(event->position().toPoint()) : QString();
    QTextEdit::mousePressEvent(event);
}

void RichTextView::mouseReleaseEvent(QMouseEvent* event)
{
    QTextEdit::mouseReleaseEvent(event);
    // A press that started on a link is handled as a link click below, not as a mark or picture
    // click.
    if (event->button() == Qt::LeftButton && pressedAnchor_.isEmpty()) {
        // Only the marks and pictures this control made answer: a peer's text cannot fake them.
        if (const auto format = formatAt(event->position().toPoint())) {
            if (format->property(ResendProperty).toBool())
                emit resendClicked(std::uint32_t(format->property(WaitingMarkProperty).toULongLong()));
            else if (format->property(FailedProperty).toBool())
                emit failedPictureClicked(format->property(PictureNameProperty).toString());
        }
    }
    if (event->button() != Qt::LeftButton || pressedAnchor_.isEmpty())
        return;
    const QString anchor = anchorAt(event->position().toPoint());
    // Releasing over a different link or none, as after a drag, sends nothing.
    if (anchor == pressedAnchor_)
        emit urlClick(anchor);
    pressedAnchor_.clear();
}

} // namespace telmir

namespace telmir {

// A "Richedit" folder inside the system's temporary folder.
QString RichTextView::pasteFolder() { return QDir::tempPath() + QStringLiteral("/Richedit"); }

bool RichTextView::canInsertFromMimeData(const QMimeData* source) const
{
    return source->hasImage() || source->hasUrls() || QTextEdit::canInsertFromMimeData(source);
}

// Images and file lists are not inserted here but passed on through signals; everything else goes
// through QTextEdit, which the input box limits to plain text.
void RichTextView::insertFromMimeData(const QMimeData* source)
{
    if (source->hasImage()) {
        const QImage image = qvariant_cast<QImage>(source->imageData());
        QDir().mkpath(pasteFolder());
        // Named by the milliseconds since the system started, as the monotonic clock counts.
        const QString file = pasteFolder() + QStringLiteral("/%1.bmp").arg(QDeadlineTimer::current().deadline());
        // A null image or a failed save sends nothing.
        if (!image.isNull() && image.save(file, "BMP"))
            emit pasteImage(file);
        return;
    }
    if (source->hasUrls()) {
        QStringList files;
        // Only local files count; other URLs are dropped, and with no local file nothing is sent
        // or inserted.
        for (const QUrl& url : source->urls())
            if (url.isLocalFile())
                files.append(QDir::toNativeSeparators(url.toLocalFile()));
        if (!files.isEmpty())
            emit dropFiles(files.join(u'\r'));
        return;
    }
    QTextEdit::insertFromMimeData(source);
}

} // namespace telmir
