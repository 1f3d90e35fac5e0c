#pragma once
#include "core/contact_list_model.h"
#include "core/recent_contacts_model.h"
#include "core/sweep_progress.h"
#include "mainwindow/contact_menu_rules.h"

#include <QObject>
#include <functional>

namespace telmir {

class ContactRecord;
class ControlCenter;
class CoreEngine;

// The main window's contact and group operations: it keeps the contact list and the recent
// contacts in step with the contact store, runs the commands on the contact or group selected
// in the control centre (writing the store through the shared contact commands first), the
// search and the sweep for contacts, and reacts to the clicks, renames and drops of the lists.
class ContactOperations : public QObject {
    Q_OBJECT
public:
    explicit ContactOperations(CoreEngine& core, QObject* parent = nullptr);

    ContactListModel& contacts() { return contacts_; }
    RecentContactsModel& recent() { return recent_; }
    SweepProgress& sweep() { return sweep_; }
    // The lists, the search box and the sweep status of the control centre work through here.
    void attach(ControlCenter& center);

    // ---- keeping the lists in step with the store ----
    void loadContacts(); // every record in store order, the user's own included
    void loadRecent();   // the recent signs of the history, the user left out
    void refreshContact(const QString& sign);
    void refreshRecord(const ContactRecord& record);
    void ensureGroup(const QString& group);
    void addRecent(const QString& sign);
    // A contact answered a sweep (friend information arrived).
    void contactFound(const QString& sign);

    // ---- the selection ----
    // The contact selected on the page in front, or empty.
    QString selectedSign() const;
    ContactMenuInput menuInput() const;

    // ---- commands ----
    void openSelectedChat();      // "发送即时消息(&S)", a double click
    void deleteSelectedContact(); // asks first
    void removeSelectedRecent();  // asks first
    void moveSelectedTo(const QString& group);
    void moveContact(const QString& sign, const QString& group);
    void toggleSelectedBlacklist();
    void toggleSelectedVisibility();
    void renameSelectedContact(); // in place
    void addGroup();              // in place
    void renameSelectedGroup();   // in place
    void deleteSelectedGroup();   // asks first
    // A command of another part on the selected contact (nothing without one).
    void runOnSelected(const std::function<void(const QString& sign)>& command);
    void dropFiles(const QString& files);
    void startSweep();
    void search();
    void toggleUpDownHint();
    void toggleOnlyOnline();

signals:
    // The user asks for the chat with a contact.
    void chatRequested(const QString& sign);
    void contactDeleted(const QString& sign);

private:
    int page() const;
    QString displayName(const QString& sign) const;
    void listPressed();
    void renameGroupNotify(const QString& oldName, const QString& newName, bool& canRename);
    void renameContactNotify(const QString& sign, const QString& newName);

    CoreEngine& core_;
    ContactListModel contacts_;
    RecentContactsModel recent_ {contacts_};
    SweepProgress sweep_;
    ControlCenter* center_ = nullptr;
};

} // namespace telmir
