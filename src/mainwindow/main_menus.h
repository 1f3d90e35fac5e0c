#pragma once
#include "mainwindow/contact_menu_rules.h"

#include <QIcon>
#include <QList>
#include <QObject>
#include <QPoint>
#include <functional>

class QAction;
class QActionGroup;
class QMenu;
class QWidget;

namespace telmir {

class ContactOperations;
class OwnStatus;

// What the main menu runs that belongs to the window.
struct MainMenuCommands {
    std::function<void()> openWebSite; // "前往Orvane软件网站(&F)"
    std::function<void()> openHelp;    // "帮助(&H)"
    std::function<void()> exit;        // "退出(&X)"
};

// The main window's three menus — the main menu, the status menu and the contact-list menu —
// with their items, the rules that decide what they show each time they open, and the
// window's keyboard shortcuts for their items. The items only start commands: the contact
// operations, the own status, and the window's own commands do the work.
class MainMenus : public QObject {
    Q_OBJECT
public:
    MainMenus(QWidget& window, ContactOperations& operations, OwnStatus& status, MainMenuCommands commands,
              const QList<QIcon>& statusIcons);

    QMenu* mainMenu() const { return mainMenu_; }
    QMenu* statusMenu() const { return statusMenu_; }
    QMenu* contactMenu() const { return contactMenu_; }
    // The "离开" sub-menu: one item per automatic reply, rebuilt on every opening.
    QMenu* awayMenu() const { return awayMenu_; }
    // The status item of a status (0 online .. 3 offline).
    QAction* statusItem(int status) const;

    // The status menu's items show this status.
    void showStatus(int status);
    // What the menus show, as on opening.
    void prepareStatusMenu();
    void prepareContactMenu();

    // at the pointer: the status menu right-aligned (it hangs to the left, towards the screen,
    // as the window and the tray sit at the right edge), the others from its top-left corner.
    void popupStatusMenu(const QPoint& at);
    void popupMainMenu(const QPoint& at);
    void popupContactMenu(const QPoint& at);

private:
    void buildMainMenu();
    void buildStatusMenu(const QList<QIcon>& statusIcons);
    void buildContactMenu();
    void addShortcuts();

    QWidget& window_;
    ContactOperations& operations_;
    OwnStatus& status_;
    MainMenuCommands commands_;
    QMenu* mainMenu_ = nullptr;
    QMenu* statusMenu_ = nullptr;
    QMenu* contactMenu_ = nullptr;
    QMenu* awayMenu_ = nullptr;
    QMenu* moveMenu_ = nullptr;
    QActionGroup* statusGroup_ = nullptr;
    QAction *online_ = nullptr, *invisible_ = nullptr, *offline_ = nullptr, *customReply_ = nullptr;
    QAction *historyAll_ = nullptr, *settings_ = nullptr, *about_ = nullptr;
    struct ContactItems {
        QAction *onDownHint, *onlyOnline, *addGroup, *delGroup, *renameGroup, *findUser, *sendMessage, *media,
            *sendFiles, *remote, *blacklist, *delUser, *removeRecent, *visibleWhenInvisible, *renameUser, *history,
            *userInfo;
    } items_ {};
};

} // namespace telmir
