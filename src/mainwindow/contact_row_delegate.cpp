/*
 * Draws each row of a ContactListView and runs its in-place caption editor. A row gets the base
 * fill, then the selection fill and border, the status picture (shifted while the contact
 * flashes), the caption, and the contact's signature in grey. Row height comes from the item
 * height and from measuring the fonts actually used. The editor only stores its accepted text in
 * the view. A queued call to finishEdit then ends the edit, after the view has released the
 * editor.
 */
#include "contact_row_delegate.h"

#include "core/contact_list_model.h"
#include "mainwindow/contact_list_view.h"

#include <QGlyphRun>
#include <QLineEdit>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>
#include <QtMath>

namespace telmir {

namespace {

// Latin capitals and descenders and CJK glyphs: what contact names and signatures hold.
const QString ProbeText = QStringLiteral("Agjpqy|汉字签名");

} // namespace

// Starts from the primary font's ascent and descent, and widens them by every fallback raw font
// that layout picked for the text. Mixed Latin and CJK text therefore gets the tallest extent.
TextExtent measureTextExtent(const QFont& font, const QString& text)
{
    const QFontMetricsF primary(font);
    TextExtent extent {primary.ascent(), primary.descent()};
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QRawFont used = run.rawFont();
        extent.ascent = qMax(extent.ascent, used.ascent());
        extent.descent = qMax(extent.descent, used.descent());
    }
    return extent;
}

ContactRowDelegate::ContactRowDelegate(ContactListView* view) : QStyledItemDelegate(view), view_(view)
{
    // The edit ends once the view has let go of the editor: ending it may show a modal box,
    // and a box inside closeEditor takes the focus from the editor, which closes it a second
    // time from within the first.
    connect(this, &QAbstractItemDelegate::closeEditor, view, [view](QWidget*, QAbstractItemDelegate::EndEditHint) {
        // A close with no tracked edit is ignored.
        if (!view->editing_.isValid())
            return;
        // The row and accepted text are copied when the editor closes, so the queued call sees the
        // values from that moment.
        QMetaObject::invokeMethod(
            view, [view, row = view->editing_, text = view->acceptedText_] { view->finishEdit(row, text); },
            Qt::QueuedConnection);
    });
}

int ContactRowDelegate::rowHeight(const QFont& font, int itemHeight)
{
    // Example: a probe extent of 20.3 px gives ceil 21 plus 2, which is 23. That is below the
    // default item height of 24, so the row height is 24.
    return qMax(itemHeight, qCeil(measureTextExtent(font, ProbeText).height()) + 2);
}

QSize ContactRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return {option.rect.width(), rowHeight(option.font, view_->itemHeight())};
}

void ContactRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    using telmir::ContactListModel;
    if (!index.isValid())
        return;
    const bool contact = ContactListView::isContactRow(index);
    const QRect r = option.rect;
    const int level = ContactListView::levelOf(index);
    const int indent = r.left() + level * view_->levelIndent();
    const int height = r.height();
    const bool selected = option.state & QStyle::State_Selected;

    painter->save();
    QRect row = r;
    // Without full-line selection, the highlight starts past the picture area.
    if (!view_->selectsFullLine())
        row.setLeft(indent + 20);
    painter->fillRect(r, view_->palette().base());
    if (selected)
        painter->fillRect(row, view_->selectedColor());

    // A nonzero flash offset shifts the picture left by its magnitude and up by its value.
    const int flashOffset = contact ? index.data(ContactListModel::FlashOffsetRole).toInt() : 0;
    auto drawIcon = [&] {
        const int picture = view_->imageIndexOf(index);
        if (picture >= 0 && picture < view_->pictureCount())
            painter->drawPixmap(indent + 2 - qAbs(flashOffset), r.top() + (height - 16 + 1) / 2 - flashOffset, 16, 16,
                                view_->picture(picture));
    };
    auto drawTexts = [&] {
        const QFontMetrics metrics(option.font);
        painter->setFont(option.font);
        const int captionX = indent + 24;
        // A group whose caption has blinked out draws no caption for that frame.
        const bool blinkedOut = !contact && index.data(ContactListModel::BlinkedOutRole).toBool();
        const QString caption = index.data(Qt::DisplayRole).toString();
        const QString signingText = contact ? index.data(ContactListModel::SigningRole).toString() : QString();
        const bool signs = !signingText.trimmed().isEmpty();
        const QString signing = signs ? QStringLiteral("(%1)").arg(signingText) : QString();
        // The line sits in the middle of the row, measured over the fonts that really draw
        // it, so neither descenders nor glyphs of a taller fallback font are cut.
        const TextExtent extent = measureTextExtent(option.font, caption + signing);
        // Example: height 24, ascent 15 and descent 4 give (24 - 19) / 2 + 15 = 17.5, so the
        // baseline is 18 px below the top.
        const int baseline = r.top() + qRound((height - extent.height()) / 2 + extent.ascent);
        if (!blinkedOut) {
            painter->setPen(Qt::black);
            painter->drawText(QPoint(captionX, baseline),
                              metrics.elidedText(caption, Qt::ElideRight, qMax(0, r.right() - captionX)));
        }
        if (signs) {
            // The signature starts after the caption's full advance, not its elided width, and is
            // drawn only if it starts inside the row.
            const int signingX = captionX + metrics.horizontalAdvance(caption) + 4;
            if (signingX < r.right()) {
                painter->setPen(QColor(128, 128, 128));
                painter->drawText(QPoint(signingX, baseline),
                                  metrics.elidedText(signing, Qt::ElideRight, r.right() - signingX));
            }
        }
    };

    // When selected, the picture is drawn last so it sits over the border.
    if (selected) {
        drawTexts();
        painter->setPen(view_->selectedBorderColor());
        painter->drawRect(row.adjusted(0, 0, -1, -1));
        drawIcon();
    } else {
        drawIcon();
        drawTexts();
    }
    painter->restore();
}

QWidget* ContactRowDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* editor = new QLineEdit(parent);
    editor->setFrame(true);
    return editor;
}

void ContactRowDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        line->setText(index.data(Qt::EditRole).toString()); // a group's bare name, a contact's name
        line->selectAll();
    }
}

void ContactRowDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex&) const
{
    // The model is not written. The text waits in the view until finishEdit runs.
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        view_->acceptedText_ = line->text();
}

void ContactRowDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                              const QModelIndex& index) const
{
    // The editor starts 22 px past the level indent and is at least 40 px wide.
    const int left = option.rect.left() + ContactListView::levelOf(index) * view_->levelIndent() + 22;
    editor->setGeometry(left, option.rect.top() + 1, qMax(40, option.rect.right() - left - 4),
                        option.rect.height() - 2);
}

} // namespace telmir
