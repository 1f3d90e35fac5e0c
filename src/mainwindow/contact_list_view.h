#pragma once
#include "mainwindow/user_info.h"

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QTreeWidget>
#include <functional>
#include <optional>

// What the contact tree and the recent list share: owner-drawn rows of contacts (and
// groups), the look properties, right click selecting the row, files dropped from the
// desktop, and in-place editing of a caption.
class TContactListView : public QTreeWidget {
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

    // Node data: a group (top level of the contact tree) or a contact.
    static TUserInfo* UserOfItem(const QTreeWidgetItem* item);
    static TGroupData* GroupOfItem(const QTreeWidgetItem* item);
    static void SetItemData(QTreeWidgetItem* item, TUserInfo* user);
    static void SetItemData(QTreeWidgetItem* item, TGroupData* group);
    static int LevelOf(const QTreeWidgetItem* item);

    // The picture of a node as the rows draw it.
    int ImageIndexOf(const QTreeWidgetItem* item) const;

    // The in-place editor ended: accepted with a text, or cancelled. Called by the editing
    // machinery; tests may call it to end an edit.
    void FinishEdit(QTreeWidgetItem* item, const std::optional<QString>& acceptedText);

signals:
    // A left-button press anywhere in the list, on a row or not.
    void ListPressed();

protected:
    // Starts editing the caption of the item (made editable for the edit only).
    void StartEdit(QTreeWidgetItem* item);
    virtual void EditAccepted(QTreeWidgetItem* item, const QString& text) = 0;
    virtual void EditCancelled(QTreeWidgetItem* item) = 0;

    void mousePressEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    friend class TContactRowDelegate;
    int itemHeight_ = 24;
    QTreeWidgetItem* editing_ = nullptr;
    std::optional<QString> acceptedText_;
};
