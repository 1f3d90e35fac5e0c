#pragma once
#include <QStyledItemDelegate>

class TContactListView;

// Draws the rows of the contact lists (icon, caption, signature, selection frame, the jiggle
// of a flashing contact and the blink of its collapsed group) and hosts the in-place editor.
class TContactRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TContactRowDelegate(TContactListView* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    // The accepted text goes to the list's rename rules, never straight into the model.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

private:
    TContactListView* view_;
};
