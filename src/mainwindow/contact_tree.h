#pragma once
#include "core/contact_filter_model.h"
#include "mainwindow/contact_list_view.h"

#include <QStringList>
#include <QTimer>
#include <functional>

namespace telmir {

class ContactListModel;

// The contact tree: a view of a contact list (groups captioned "name [online/total]",
// contacts below them) through a filter for the online-only setting and the search results;
// clicking a group's caption folds or unfolds it; waiting contacts are animated; groups and
// contacts are renamed in place and contacts dragged onto other groups. A pure view: the
// owner writes the contact store and the model, told by the notifications below.
class ContactTree : public ContactListView {
    Q_OBJECT
public:
    static constexpr int FlashInterval = 300; // ms

    explicit ContactTree(telmir::ContactListModel& contacts, QWidget* parent = nullptr);
    ~ContactTree() override;

    telmir::ContactListModel& contacts() const { return contacts_; }
    telmir::ContactFilterModel& filter() { return filter_; }

    // Notifications to the owner.
    std::function<void(const QString& oldName, const QString& newName, bool& canRename)> onRenameGroup;
    std::function<void(const QString& sign, const QString& newName, const QString& oldCaption)> onRenameUser;
    // A contact dragged onto another group (or onto a contact in it).
    std::function<void(const QString& sign, const QString& group)> onDropContact;

    // A new group with a free default name, before the group `before`, its name in the editor.
    void newGroup(const QString& before = {});
    // In-place editing of the selected group's name or contact's display name.
    void editGroupName();
    void editUserName();

    // Rows of the view (through the filter).
    QModelIndex groupRow(const QString& name) const;
    QModelIndex contactRow(const QString& sign) const; // the contact's row in its own group
    QString groupOfRow(const QModelIndex& row) const;  // the name of a group row, else empty
    QString selectedGroup() const;
    void selectGroup(const QString& name);
    void selectContact(const QString& sign);
    // The signs shown under a group, in order.
    QStringList shownMembers(const QString& group) const;

    // True when no such group exists.
    bool isGroupExpanded(const QString& name) const;
    void setGroupExpanded(const QString& name, bool expanded);
    // Folds every group, then unfolds this one.
    void expandOnly(const QString& name);

    // "仅显示在线好友": absent contacts are hidden while set.
    void setOnlyOnline(bool on);
    bool onlyOnline() const { return filter_.onlyOnline(); }

    // One step of the waiting animation (the timer's step).
    void flashStep();
    bool animating() const { return flashTimer_.isActive(); }

protected:
    void editAccepted(const QModelIndex& row, const QString& text) override;
    bool acceptsContactDrop(const QPoint& at) const override;
    void dropContact(const QString& sign, const QPoint& at) override;

private:
    QString dropGroupAt(const QPoint& at) const;
    void toggleGroup(const QModelIndex& row);

    telmir::ContactListModel& contacts_;
    telmir::ContactFilterModel filter_;
    QTimer flashTimer_;
};

} // namespace telmir
