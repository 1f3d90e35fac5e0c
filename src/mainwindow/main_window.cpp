// The main window: start-up, its place on the screen, events, hiding and closing.
#include "main_window.h"

#include "chat/chat_window_hooks.h"
#include "codec/share.h"
#include "core/chat_session.h"
#include "core/contact_commands.h"
#include "core/event_codes.h"
#include "core/quit_losses.h"
#include "core/service_registry.h"
#include "core/core_engine.h"
#include "mainwindow/desktop_hot_keys.h"
#include "mainwindow/message_box_hooks.h"
#include "mainwindow/global_hot_keys.h"
#include "mainwindow/x11_idle_time.h"
#include "store/contact_store.h"
#include "store/image_cache.h"
#include "store/settings_saver.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QMoveEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QSessionManager>
#include <QUrl>
#include <QVBoxLayout>

namespace telmir {

namespace {

const QString MakerWebSite = QStringLiteral("https://www.orvane.example/");

QRect workArea(const QWidget* window)
{
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// Takes every request to end the application (the desktop session's end, a quit from the
// platform) to the main window's one quit decision. Left to Qt, such a request closes the
// windows one by one, and a chat window that keeps its draft stops it half-way, after the
// main window and the tray icon have gone.
class QuitRequestWatcher : public QObject {
public:
    QuitRequestWatcher(std::function<void()> quit, QObject* parent) : QObject(parent), quit_(std::move(quit))
    {
        qApp->installEventFilter(this);
    }
    ~QuitRequestWatcher() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != qApp || event->type() != QEvent::Quit)
            return false;
        quit_();
        return true;
    }

private:
    std::function<void()> quit_;
};

} // namespace

MainWindow::MainWindow(CoreEngine& core, GlobalHotKeys& hotKeys, telmir::ChatSessions& sessions,
                       std::function<void(const QString&)> openChat, QWidget* parent)
    : MainWindowFrame(TrayIcon::available(), parent), core_(core), hotKeys_(hotKeys), sessions_(sessions),
      operations_(core), ownStatus_(core), tray_(sessions, operations_.contacts(), std::move(openChat))
{
    setWindowTitle(QStringLiteral("Telmir 2012"));
    caption_->setText(QStringLiteral("Telmir 2012"));
    setMinimumSize(SmallestMainSize);
    resize(DefaultSize);
    ownStatus_.setIdleSource(desktopIdleMilliseconds);

    subscription_ = core_.events().subscribe(tcMain, {}, [this](const Event& received) { doMainEvent(received); });

    loadIcons();
    menus_ = new telmir::MainMenus(*this, operations_, ownStatus_,
                                   {[this] { openWebSite(); }, [this] { openHelp(); }, [this] { exit(); }},
                                   statusIcons_);
    connect(&tray_, &telmir::MainTray::statusMenuRequested, this, [this] { menus_->popupStatusMenu(QCursor::pos()); });
    connect(&tray_, &telmir::MainTray::mainMenuRequested, this, [this] { menus_->popupMainMenu(QCursor::pos()); });
    connect(&tray_, &telmir::MainTray::windowRequested, this, &MainWindow::showMainWindow);
    connect(&operations_, &telmir::ContactOperations::chatRequested, &tray_, &telmir::MainTray::openChat);
    connect(&operations_, &telmir::ContactOperations::contactDeleted, &tray_, &telmir::MainTray::stopSignalling);
    connect(&ownStatus_, &telmir::OwnStatus::changed, this, [this] {
        showOwnInfo();
        operations_.refreshContact(ownSign); // the user's own row in the tree
    });
    // Every clipboard change is news for the remote-assistance panes.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [] {
        if (services.events)
            events().postToAll(evClipboardChanged);
    });
    connect(qApp, &QGuiApplication::commitDataRequest, this, &MainWindow::sessionEnding, Qt::DirectConnection);
    new QuitRequestWatcher(
        [this] {
            if (sessionAgreed_ && !ending_)
                endProgram(); // asked already when the session asked to save
            else
                exit();
        },
        this);

    move(startPosition(QPoint(settings.mainfrm_left, settings.mainfrm_top), size(), workArea(this)));

    hotKeys_.setActive(true);
    hotKeys_.onHotKey = [this](int index) { sysHotKeyHotKey(hotKeys_, index); };
    registerHotKeys(hotKeys_);

    setUpdatesEnabled(false);
    buildControlCenter();
    showOwnInfo();
    operations_.loadContacts();
    operations_.loadRecent();
    // Messages an earlier run stored unread wait as if they had just come.
    sessions_.addStoredUnread();
    tray_.signalNext();
    if (!settings.runmini)
        core_.events().postToMain(evShowMain);
    controlCenter_->contactTree()->setGroupExpanded(operations_.contacts().groupNames().value(0), true);
    setUpdatesEnabled(true);

    connect(&sessions_, &telmir::ChatSessions::waitingChanged, this, &MainWindow::updateFlashStatusTimer);
    flashStatusTime_.setInterval(FlashStatusInterval);
    connect(&flashStatusTime_, &QTimer::timeout, this, &MainWindow::flashStatusTimeTimer);
    updateFlashStatusTimer();
}

MainWindow::~MainWindow()
{
    flashStatusTime_.stop();
    hotKeys_.onHotKey = nullptr;
    if (services.events)
        events().unsubscribe(subscription_);
}

QPoint MainWindow::startPosition(QPoint saved, QSize size, const QRect& screen)
{
    const int rightmost = screen.left() + screen.width() - size.width() - 10;
    const int left = qMax(0, saved.x());
    QPoint position(left == 0 ? rightmost : qMin(rightmost, left), qMax(10, saved.y()));
    // A saved position below the screen (another monitor, another resolution) would leave
    // the window out of sight.
    position.setY(qMin(position.y(), qMax(screen.top(), screen.top() + screen.height() - size.height())));
    return position;
}

QPoint MainWindow::clampedToScreen(QPoint position, QSize size, const QRect& screen)
{
    int left = qMin(screen.left() + screen.width() - size.width(), position.x());
    left = qMax(screen.left(), left);
    int top = qMin(screen.top() + screen.height() - size.height(), position.y());
    top = qMax(screen.top(), top);
    return {left, top};
}

void MainWindow::loadIcons()
{
    statusIcons_.clear();
    for (int status = 0; status < 4; ++status)
        statusIcons_.append(QIcon(skinFile(QStringLiteral("Status%1.png").arg(status))));
    tray_.setIcons(statusIcons_, QIcon(skinFile(QStringLiteral("TrayFlash1.png"))),
                   QIcon(skinFile(QStringLiteral("TrayFlash2.png"))));
    setWindowIcon(QIcon(skinFile(QStringLiteral("Telmir.png"))));
    titleIcon_->setPixmap(QPixmap(skinFile(QStringLiteral("Status0.png"))));
}

void MainWindow::buildControlCenter()
{
    controlCenter_ = new ControlCenter(operations_.contacts(), operations_.recent(), content_);
    auto* layout = new QVBoxLayout(content_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(controlCenter_);

    QList<QPixmap> images;
    for (int index = 0; index < 8; ++index)
        images.append(QPixmap(skinFile(QStringLiteral("Tree%1.png").arg(index))));
    for (ContactListView* list : {static_cast<ContactListView*>(controlCenter_->contactTree()),
                                  static_cast<ContactListView*>(controlCenter_->recentList())}) {
        list->setPictures(images, TreeImages {}); // collapsed 0, expanded 1, man 2 3 4, woman 5 6 7
        list->setItemHeight(22);
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(list, &QWidget::customContextMenuRequested, this,
                [this, list](const QPoint& at) { menus_->popupContactMenu(list->viewport()->mapToGlobal(at)); });
    }
    operations_.attach(*controlCenter_);

    ControlCenter* center = controlCenter_;
    connect(center->nameAndStatus(), &ClickLabel::clicked, this, [this] { menus_->popupStatusMenu(QCursor::pos()); });
    connect(center->mainMenuButton(), &ClickLabel::clicked, this, [this] { menus_->popupMainMenu(QCursor::pos()); });
    connect(center->avatar(), &ClickLabel::clicked, this, [] {
        if (chatWindowHooks().showSettings)
            chatWindowHooks().showSettings(0);
    });
    connect(center->signature(), &ClickLabel::clicked, this, [center] {
        ContactRecord own;
        if (users().get(ownSign, own) && own.signing().isEmpty())
            center->openSignatureEditor(QString());
    });
    connect(center->signature(), &ClickLabel::doubleClicked, this, [center] {
        ContactRecord own;
        users().get(ownSign, own);
        center->openSignatureEditor(own.signing());
    });
    // Stored and handed to every contact, as the settings dialog does; the engine's event
    // refreshes the own information and the tree.
    connect(center, &ControlCenter::signatureAccepted, this, [this](const QString& text) {
        core_.changeOwnProfile([&text](ContactRecord& own) {
            if (own.signing() == text)
                return false;
            own.setSigning(text);
            return true;
        });
    });
}

void MainWindow::showOwnInfo()
{
    ContactRecord own;
    if (!users().get(ownSign, own))
        return;
    const QString avatar = services.images ? images().avatarFile(own.pictureId()) : ImageCache::defaultAvatarFile();
    if (controlCenter_)
        controlCenter_->showOwnInfo(QStringLiteral("%1 [%2]").arg(own.nickName(), statusName(own.status())),
                                    own.signing(), avatar);
    menus_->showStatus(own.status());
    tray_.showOwnStatus(own.status(),
                        QStringLiteral("Telmir 2012 - %1(%2)").arg(userFolderName, statusName(own.status())));
    titleIcon_->setPixmap(statusIcons_.value(own.status()).pixmap(16, 16));
}

// ---- events ----

void MainWindow::doMainEvent(const Event& received)
{
    switch (received.code) {
    case evContactChanged:
        if (received.key.compare(ownSign, Qt::CaseInsensitive) == 0)
            showOwnInfo();
        operations_.refreshContact(received.key);
        break;
    case evContactFound:
        operations_.contactFound(received.key);
        break;
    case evRecentContact:
        operations_.addRecent(received.key);
        break;
    case evShowMain:
        tray_.icon().setVisible(true);
        showMainWindow();
        break;
    case evBossKey:
        if (tray_.icon().visible() || (!TrayIcon::available() && isVisible())) {
            hide();
            tray_.icon().setVisible(false);
        } else {
            tray_.icon().setVisible(true);
            showMainWindow();
        }
        break;
    case evMessageWaiting:
        sessions_.addWaiting(received.key);
        break;
    default:
        break;
    }
}

void MainWindow::showHint(const QString& sign, const QString& text)
{
    Q_UNUSED(sign);
    tray_.showHint(text);
}

// ---- the timer: automatic away and waiting messages ----

void MainWindow::updateFlashStatusTimer()
{
    // The tick is needed only while something can change: idle time or waiting messages.
    const bool needed = ownStatus_.needsChecks() || !sessions_.waiting().isEmpty();
    if (needed && !flashStatusTime_.isActive())
        flashStatusTime_.start();
    else if (!needed)
        flashStatusTime_.stop();
}

void MainWindow::flashStatusTimeTimer()
{
    ownStatus_.checkAutoAway();
    tray_.signalNext();
    updateFlashStatusTimer();
}

// ---- showing, hiding, closing ----

void MainWindow::showMainWindow()
{
    show();
    move(clampedToScreen(pos(), size(), workArea(this)));
    raise();
    activateWindow();
}

void MainWindow::hideToTray()
{
    if (TrayIcon::available() && tray_.icon().visible())
        hide();
    else
        showMinimized(); // with no tray to come back from, hiding would lose the window
}

void MainWindow::minimizeClicked() { hideToTray(); }

void MainWindow::moveEvent(QMoveEvent* event)
{
    MainWindowFrame::moveEvent(event);
    // Only while shown: the placement before the first showing is no choice of the user's.
    if (!isVisible() || ending_ || (settings.mainfrm_left == x() && settings.mainfrm_top == y()))
        return;
    settings.mainfrm_left = x();
    settings.mainfrm_top = y();
    noteSettingsChanged();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (ending_) {
        event->accept();
        return;
    }
    // The window never closes by itself: it goes to the tray, or the program ends as a whole.
    event->ignore();
    if (settings.closetomin)
        hideToTray();
    else
        exit();
}

bool MainWindow::exit()
{
    if (ending_)
        return true;
    if (asking_)
        return false; // the question is open already
    const QuitLosses losses = talkFormLosses();
    if (!losses.isEmpty()) {
        asking_ = true;
        const bool confirmed = askOkCancel(isVisible() && !isMinimized() ? this : nullptr, quitQuestion(losses),
                                           QStringLiteral("提示"));
        asking_ = false;
        if (!confirmed || ending_)
            return ending_;
    }
    endProgram();
    return true;
}

void MainWindow::sessionEnding(QSessionManager& manager)
{
    if (ending_ || asking_)
        return;
    const QuitLosses losses = talkFormLosses();
    if (!losses.isEmpty() && manager.allowsInteraction()) {
        asking_ = true;
        const bool confirmed = askOkCancel(nullptr, quitQuestion(losses), QStringLiteral("提示"));
        asking_ = false;
        manager.release();
        if (!confirmed) {
            manager.cancel();
            sessionAgreed_ = false;
            return;
        }
    }
    // The session may still go on (a save without an end); if it ends, its quit asks no more.
    sessionAgreed_ = true;
}

void MainWindow::endProgram()
{
    ending_ = true;
    settings.mainfrm_top = y();
    settings.mainfrm_left = x();
    // Out of sight at once; the offline announcement and the saving follow when the engine
    // ends, after the event loop.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible())
            window->hide();
    tray_.icon().setVisible(false);
    // Not quit(): that closes window after window, and a chat window's own question about its
    // draft could stop it with the main window already gone.
    QCoreApplication::exit(0);
}

// ---- the program's own commands ----

void MainWindow::openHelp()
{
    const QString help = QCoreApplication::applicationDirPath() + QStringLiteral("/telmir-help.html");
    if (!QFileInfo::exists(help)) {
        showInformationBox(this, QStringLiteral("找不到帮助文件 %1。").arg(help));
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(help)))
        showInformationBox(this, QStringLiteral("没有可以打开帮助文件 %1 的程序。").arg(help));
}

void MainWindow::openWebSite()
{
    if (!QDesktopServices::openUrl(QUrl(MakerWebSite)))
        showInformationBox(this, QStringLiteral("无法打开网页 %1。").arg(MakerWebSite));
}

} // namespace telmir
