#include "contact_row_delegate.h"

#include "mainwindow/contact_list_view.h"

#include <QLineEdit>
#include <QPainter>

TContactRowDelegate::TContactRowDelegate(TContactListView* view) : QStyledItemDelegate(view), view_(view)
{
    connect(this, &QAbstractItemDelegate::closeEditor, view, [view](QWidget*, QAbstractItemDelegate::EndEditHint) {
        if (view->editing_)
            view->FinishEdit(view->editing_, view->acceptedText_);
    });
}

QSize TContactRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return {option.rect.width(), view_->ItemHeigth()};
}

void TContactRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QTreeWidgetItem* item = view_->itemFromIndex(index);
    if (!item)
        return;
    const TUserInfo* user = TContactListView::UserOfItem(item);
    const TGroupData* group = TContactListView::GroupOfItem(item);
    const QRect r = option.rect;
    const int level = TContactListView::LevelOf(item);
    const int indent = r.left() + level * view_->LevelIndent;
    const int height = view_->ItemHeigth();
    const bool selected = option.state & QStyle::State_Selected;

    painter->save();
    QRect row = r;
    if (!view_->SelectFullLine)
        row.setLeft(indent + 20);
    painter->fillRect(r, view_->palette().base());
    if (selected)
        painter->fillRect(row, view_->SelectedColor);

    const int flashOffset = user ? user->FlashOffset : 0;
    auto drawIcon = [&] {
        const int picture = view_->ImageIndexOf(item);
        if (picture >= 0 && picture < view_->ImageList.size())
            painter->drawPixmap(indent + 2 - qAbs(flashOffset), r.top() + height - 19 - flashOffset, 16, 16,
                                view_->ImageList.at(picture));
    };
    auto drawTexts = [&] {
        const QFontMetrics metrics(option.font);
        painter->setFont(option.font);
        const int captionX = indent + 24;
        const int textTop = r.top() + height - 17;
        const bool blinkedOut = group && group->Flashing && group->BlinkPhase == 1;
        const QString caption = item->text(0);
        if (!blinkedOut) {
            painter->setPen(Qt::black);
            painter->drawText(QRect(captionX, textTop, r.right() - captionX, metrics.height()),
                              Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, caption);
        }
        if (user && !user->Signing.trimmed().isEmpty()) {
            const int signingX = captionX + metrics.horizontalAdvance(caption) + 4;
            painter->setPen(QColor(128, 128, 128));
            const QString signing = metrics.elidedText(QStringLiteral("(%1)").arg(user->Signing), Qt::ElideRight,
                                                       qMax(0, r.right() - signingX));
            painter->drawText(QRect(signingX, textTop, r.right() - signingX, metrics.height()),
                              Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, signing);
        }
    };

    if (selected) {
        drawTexts();
        painter->setPen(view_->SelectedBorderColor);
        painter->drawRect(row.adjusted(0, 0, -1, -1));
        drawIcon();
    } else {
        drawIcon();
        drawTexts();
    }
    painter->restore();
}

QWidget* TContactRowDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* editor = new QLineEdit(parent);
    editor->setFrame(true);
    return editor;
}

void TContactRowDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        if (const QTreeWidgetItem* item = view_->itemFromIndex(index))
            line->setText(item->text(0));
        line->selectAll();
    }
}

void TContactRowDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex&) const
{
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        view_->acceptedText_ = line->text();
}

void TContactRowDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                               const QModelIndex& index) const
{
    const QTreeWidgetItem* item = view_->itemFromIndex(index);
    const int left = option.rect.left() + TContactListView::LevelOf(item) * view_->LevelIndent + 22;
    editor->setGeometry(left, option.rect.top() + 1, qMax(40, option.rect.right() - left - 4),
                        option.rect.height() - 2);
}
