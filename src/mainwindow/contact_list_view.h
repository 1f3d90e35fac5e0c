#pragma once
#include <QColor>
#include <QList>
#include <QPersistentModelIndex>
#include <QPixmap>
#include <QTreeView>
#include <functional>
#include <optional>

// Picture indices of the lists' image list, set by the owner.
struct TTreeImages {
    int GroupExpanded = 1;
    int GroupCollapsed = 0;
    int ManOnline = 2;
    int ManOffline = 3;
    int ManLeave = 4;
    int WomenOnline = 5;
    int WomenOffline = 6;
    int WomenLeave = 7;

    // An invisible contact looks offline.
    int ForContact(int status, int sex) const;
};

// What the contact tree and the recent list share: owner-drawn rows of contacts (and
// groups) of a contact list model, the look properties, right click selecting the row, files
// dropped from the desktop, and in-place editing of a caption.
class TContactListView : public QTreeView {
    Q_OBJECT
public:
    explicit TContactListView(QWidget* parent = nullptr);

    int ItemHeigth() const { return itemHeight_; }
    void SetItemHeigth(int pixels);
    int LevelIndent = 20;
    bool SelectFullLine = true;
    QColor SelectedColor = QColor(233, 247, 254);
    QColor SelectedBorderColor = QColor(182, 220, 254);
    QList<QPixmap> ImageList;
    TTreeImages Images; // which picture of ImageList stands for what

    // Dropped files: their full names joined by carriage returns, in the order dropped.
    std::function<void(const QString& fileNames)> OnDropFile;

    static bool IsGroupRow(const QModelIndex& index);
    static bool IsContactRow(const QModelIndex& index);
    static QString SignOf(const QModelIndex& index); // empty for a group row
    static int LevelOf(const QModelIndex& index);
    // The picture of a row as the rows draw it.
    int ImageIndexOf(const QModelIndex& index) const;

    // The selected row, and its contact's sign (empty for none or a group).
    QModelIndex SelectedRow() const;
    QString SelectedSign() const;

    // The in-place editor ended: accepted with a text, or cancelled. Called by the editing
    // machinery once the view let go of the editor; tests may call it to end an edit.
    void FinishEdit(const QModelIndex& row, const std::optional<QString>& acceptedText);

signals:
    // A left-button press anywhere in the list, on a row or not.
    void ListPressed();
    // A double click on a contact's row.
    void ContactActivated(const QString& sign);

protected:
    // Starts editing the caption of the row.
    void StartEdit(const QModelIndex& row);
    virtual void EditAccepted(const QModelIndex& row, const QString& text) = 0;
    virtual void EditCancelled(const QModelIndex&) {}
    // Where a contact dragged from the list is dropped; the tree takes them.
    virtual bool AcceptsContactDrop(const QPoint&) const { return false; }
    virtual void DropContact(const QString&, const QPoint&) {}

    void mousePressEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class TContactRowDelegate;
    bool AcceptsDrop(const QDropEvent* event) const;
    int itemHeight_ = 24;
    QPersistentModelIndex editing_;
    std::optional<QString> acceptedText_;
};
