#pragma once
#include "mainwindow/contact_list_view.h"

#include <QTimer>

// The flat list of recent contacts. Its entries share the contact tree's records, so a
// change shown in the tree shows here too.
class TIMNewlyList : public TContactListView {
    Q_OBJECT
public:
    explicit TIMNewlyList(QWidget* parent = nullptr);
    ~TIMNewlyList() override; // the shared records forget their nodes here

    // Adds the contact of a contact-tree node: first when present, last otherwise. False for
    // no node, a node without a contact, or a contact already listed.
    bool AddUser(QTreeWidgetItem* treeNode);
    bool RemoveUser(QTreeWidgetItem* node);
    QString SignOfNode(const QTreeWidgetItem* node) const;

    // Repaints every 300 ms while a listed contact flashes (the tree moves the icons).
    void SetAnimating(bool on);
    bool Animating() const { return repaintTimer_.isActive(); }

protected:
    void EditAccepted(QTreeWidgetItem*, const QString&) override {}
    void EditCancelled(QTreeWidgetItem*) override {}

private:
    QTimer repaintTimer_;
};
