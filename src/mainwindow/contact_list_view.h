#pragma once
#include <QColor>
#include <QList>
#include <QPersistentModelIndex>
#include <QPixmap>
#include <QTreeView>
#include <functional>
#include <optional>

namespace telmir {

// Picture indices of the lists' image list, set by the owner.
struct TreeImages {
    int groupExpanded = 1;
    int groupCollapsed = 0;
    int manOnline = 2;
    int manOffline = 3;
    int manLeave = 4;
    int womenOnline = 5;
    int womenOffline = 6;
    int womenLeave = 7;

    // An invisible contact looks offline.
    int forContact(int status, int sex) const;
};

// What the contact tree and the recent list share: owner-drawn rows of contacts (and
// groups) of a contact list model, the look properties, right click selecting the row, files
// dropped from the desktop, and in-place editing of a caption.
class ContactListView : public QTreeView {
    Q_OBJECT
public:
    explicit ContactListView(QWidget* parent = nullptr);

    int itemHeight() const { return itemHeight_; }
    void setItemHeight(int pixels);
    int levelIndent() const { return 20; }
    bool selectsFullLine() const { return true; }
    QColor selectedColor() const { return {233, 247, 254}; }
    QColor selectedBorderColor() const { return {182, 220, 254}; }
    // The row pictures, and which of them stands for what.
    void setPictures(const QList<QPixmap>& pictures, const TreeImages& roles);
    int pictureCount() const { return int(pictures_.size()); }
    QPixmap picture(int index) const { return pictures_.at(index); }
    const TreeImages& pictureRoles() const { return pictureRoles_; }

    // dropped files: their full names joined by carriage returns, in the order dropped.
    std::function<void(const QString& fileNames)> onDropFile;

    static bool isGroupRow(const QModelIndex& index);
    static bool isContactRow(const QModelIndex& index);
    static QString signOf(const QModelIndex& index); // empty for a group row
    static int levelOf(const QModelIndex& index);
    // The picture of a row as the rows draw it.
    int imageIndexOf(const QModelIndex& index) const;

    // The selected row, and its contact's sign (empty for none or a group).
    QModelIndex selectedRow() const;
    QString selectedSign() const;

    // The in-place editor ended: accepted with a text, or cancelled. Called by the editing
    // machinery once the view let go of the editor; tests may call it to end an edit.
    void finishEdit(const QModelIndex& row, const std::optional<QString>& acceptedText);

signals:
    // A left-button press anywhere in the list, on a row or not.
    void listPressed();
    // A double click on a contact's row.
    void contactActivated(const QString& sign);

protected:
    // Starts editing the caption of the row.
    void startEdit(const QModelIndex& row);
    virtual void editAccepted(const QModelIndex& row, const QString& text) = 0;
    virtual void editCancelled(const QModelIndex&) { }
    // Where a contact dragged from the list is dropped; the tree takes them.
    virtual bool acceptsContactDrop(const QPoint&) const { return false; }
    virtual void dropContact(const QString&, const QPoint&) { }

    void mousePressEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QList<QPixmap> pictures_;
    TreeImages pictureRoles_;
    friend class ContactRowDelegate;
    bool acceptsDrop(const QDropEvent* event) const;
    int itemHeight_ = 24;
    QPersistentModelIndex editing_;
    std::optional<QString> acceptedText_;
};

} // namespace telmir
