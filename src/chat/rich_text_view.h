#pragma once
#include "codec/share.h"

#include <QHash>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextImageFormat>
#include <functional>
#include <cstdint>
#include <optional>

class QMovie;
class QUrl;

namespace telmir {

// The rich-text control of the chat's history view and input box. Texts are written through
// a cursor of its own, so a selection the user is making in the history view survives
// arriving messages. Picture tags inside texts ("{" + 32 hexadecimal digits + "}") become
// pictures when a picture lookup is installed.
class RichTextView : public QTextEdit {
    Q_OBJECT
public:
    enum class Role { HistoryView, InputBox };

    explicit RichTextView(Role role, QWidget* parent = nullptr);

    Role role() const { return role_; }
    // Clears; the history view gets first-line and right paragraph indents of 6.
    void prepare();

    // Attributes of what is written next (and, in the input box, of what is typed next).
    void applyFont(const FontFormat& font);
    void applyBodyFont(const FontFormat& font); // and first-line indent 10
    void setHeaderStyle(bool outgoing);         // 宋体 9, regular, indent 0, green or caption colour
    void setNoticeStyle();                      // 宋体 9, regular, navy, indent 4

    // Caret to the end and a new line when the control holds anything.
    void beginBlock();
    // Caret to the end, the line break left by the last added line removed, scrolled to the end.
    // Ends the block; scrolls to the end unless told not to (a batch scrolls once at its end).
    void endBlock(bool scroll = true);
    void insertText(const QString& text); // at the writing position, with the current attributes
    int endPosition() const;
    void scrollToEnd();
    void lockRedraw(bool locked);

    // Every text between "<a>" and "</a>" from `start` on becomes a link; the two marks
    // become blanks. An "<a>" without its end only becomes a blank.
    void markLinks(int start);
    // Addresses typed in the text from `start` on (http://, https://, ftp://, mailto:, www.)
    // become links too.
    void markUrls(int start);
    // Picture tags from `start` on become the pictures pictureFile names; a tag whose
    // picture is unknown shows the download placeholder, or disappears without one.
    void tagsToPictures(int start);
    // Every keyword of the list (a 34-character picture name, then the keyword) from `start`
    // on, letter case ignored, becomes its picture when the picture is known. Run by
    // tagsToPictures when the "newpictext" setting is on.
    void keywordsToPictures(int start, const QStringList& keywordPictures);
    // The text to send, every picture written as its name; the control is emptied.
    QString getMessageText();
    // The whole text with every picture written as its name.
    QString picturesToTags() const;
    // A picture file at the caret (the writing position of the history view), under `name`.
    void insertPictureFile(const QString& file, const QString& name);
    // The name the first download placeholder stands for, in document order; empty when none.
    QString firstPlaceholder() const;
    // Every placeholder of `name` (letter case ignored) shows `file` instead and is one no more.
    void replacePlaceholders(const QString& name, const QString& file);
    // The file of the picture that is the whole selection; empty otherwise.
    QString selectedPictureFile() const;
    // Every placeholder of `name` whose download failed shows `failedFile` and keeps standing
    // for the name: a later copy of the picture still replaces it.
    void failPlaceholders(const QString& name, const QString& failedFile);
    // The names of the failed pictures, in document order, each once.
    QStringList failedPictures() const;
    // Failed pictures of `name` (all when empty) become download placeholders again, showing
    // `placeholderFile`; true when there was one.
    bool retryFailed(const QString& name, const QString& placeholderFile);
    // True when the view shows its end (new content should keep it there).
    bool atEnd() const;

    // A mark after a message that waits to be sent: "未送达" and the resend action, tied to the
    // message's history handle.
    void insertWaitingMark(std::uint32_t handle);
    void removeWaitingMark(std::uint32_t handle);
    QList<std::uint32_t> waitingMarks() const;

    // Animated pictures playing (one per file) and stopping them all.
    int animationCount() const { return int(movies_.size()); }
    void clearAnimations();

    // Picture name -> file that shows it, empty when unknown. Unset: tags stay text.
    std::function<QString(const QString& pictureName)> pictureFile;

    // "{" + 32 hexadecimal digits + "}"
    static bool isPictureTag(QStringView text);

    // Where pasted bitmaps are saved: "Richedit" in the temporary folder.
    static QString pasteFolder();

signals:
    void urlClick(const QString& url);
    // A pasted bitmap, saved as a .bmp file; the control takes nothing itself.
    void pasteImage(const QString& file);
    // Pasted or dropped files, their names joined by carriage returns, once for all.
    void dropFiles(const QString& files);
    // The resend action of a waiting mark was clicked.
    void resendClicked(std::uint32_t handle);
    // A picture whose download failed was clicked.
    void failedPictureClicked(const QString& name);

protected:
    // The history view keeps showing its end across a change of width when it showed it
    // before: the text wraps anew, and the new lines would push the end out of sight.
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void setParagraphIndent(int firstLine);
    void insertPicture(const QString& file, const QString& name, bool placeholder);
    std::optional<QTextImageFormat> pictureFormat(const QString& file, const QString& name, bool placeholder);
    void animate(const QString& file, const QUrl& key);
    // Calls visit(position, format) for each picture in document order while it returns true.
    template <class Visit> void forEachPicture(Visit&& visit) const;
    // The character format under a point of the viewport; nothing between characters.
    std::optional<QTextCharFormat> formatAt(const QPoint& point) const;

    Role role_;
    QTextCursor writer_;
    QTextCharFormat writeFormat_;
    QString pressedAnchor_;
    QHash<QString, QMovie*> movies_; // animated pictures shown, by file
};

} // namespace telmir
