#pragma once
#include <QStyledItemDelegate>

namespace telmir {

class ContactListView;

// How far a line of text reaches above and below its baseline, over every font that draws
// it: CJK glyphs come from a fallback font whose line is taller than the primary font's.
struct TextExtent {
    qreal ascent = 0;
    qreal descent = 0;
    qreal height() const { return ascent + descent; }
};
TextExtent measureTextExtent(const QFont& font, const QString& text);

// Draws the rows of the contact lists (icon, caption, signature, selection frame, the jiggle
// of a flashing contact and the blink of its collapsed group) and hosts the in-place editor.
class ContactRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit ContactRowDelegate(ContactListView* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The height of every row: the list's item height, or more when the fonts need it.
    static int rowHeight(const QFont& font, int itemHeight);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    // The accepted text goes to the list's rename rules, never straight into the model.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

private:
    ContactListView* view_;
};

} // namespace telmir
