// The main window: start-up, its place on the screen, events, hiding and closing.
#include "main_window.h"

#include "chat/chat_window.h"
#include "codec/share.h"
#include "core/chat_session.h"
#include "core/contact_commands.h"
#include "core/event_codes.h"
#include "core/services.h"
#include "core/udpcore.h"
#include "mainwindow/desktop_hot_keys.h"
#include "mainwindow/message_boxes.h"
#include "mainwindow/sys_hot_key.h"
#include "mainwindow/x11_idle_time.h"
#include "store/contact_store.h"
#include "store/image_cache.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QSessionManager>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QString MakerWebSite = QStringLiteral("https://www.orvane.example/");

QRect WorkArea(const QWidget* window)
{
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

} // namespace

TMainForm::TMainForm(Tudpcore& core, TSysHotKey& hotKeys, telmir::ChatSessions& sessions,
                     std::function<void(const QString&)> openChat, QWidget* parent)
    : TFrmMain(TTrayIcon::Available(), parent), core_(core), hotKeys_(hotKeys), sessions_(sessions),
      operations_(core), ownStatus_(core), tray_(sessions, operations_.contacts(), std::move(openChat))
{
    setWindowTitle(QStringLiteral("Telmir 2012"));
    Lab_Caption->setText(QStringLiteral("Telmir 2012"));
    setMinimumSize(SmallestMainSize);
    resize(DefaultSize);
    ownStatus_.setIdleSource(DesktopIdleMilliseconds);

    subscription_ = core_.Events().Subscribe(tcMain, {}, [this](const TEventData& data) { DoMainEvent(data); });

    LoadIcons();
    menus_ = new telmir::MainMenus(*this, operations_, ownStatus_,
                                   {[this] { OpenWebSite(); }, [this] { OpenHelp(); }, [this] { Exit(); }},
                                   statusIcons_);
    connect(&tray_, &telmir::MainTray::statusMenuRequested, this, [this] { menus_->popupStatusMenu(QCursor::pos()); });
    connect(&tray_, &telmir::MainTray::mainMenuRequested, this, [this] { menus_->popupMainMenu(QCursor::pos()); });
    connect(&tray_, &telmir::MainTray::windowRequested, this, &TMainForm::ShowMainWindow);
    connect(&operations_, &telmir::ContactOperations::chatRequested, &tray_, &telmir::MainTray::openChat);
    connect(&operations_, &telmir::ContactOperations::contactDeleted, &tray_, &telmir::MainTray::stopSignalling);
    connect(&ownStatus_, &telmir::OwnStatus::changed, this, [this] {
        ShowOwnInfo();
        operations_.refreshContact(OwnSign); // the user's own row in the tree
    });
    // Every clipboard change is news for the remote-assistance panes.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this,
            [] { if (Services.Events) Events().PostToAll(evClipboardChanged); });
    // The desktop session ends: close for good.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { Exit(); });

    move(StartPosition(QPoint(Settings.mainfrm_left, Settings.mainfrm_top), size(), WorkArea(this)));

    hotKeys_.SetActive(true);
    hotKeys_.OnHotKey = [this](int index) { SysHotKeyHotKey(hotKeys_, index); };
    RegisterHotKeys(hotKeys_);

    setUpdatesEnabled(false);
    BuildControlCenter();
    ShowOwnInfo();
    operations_.loadContacts();
    operations_.loadRecent();
    if (!Settings.runmini)
        core_.Events().PostToMain(evShowMain);
    controlCenter_->Ts_UserList->SetGroupExpanded(operations_.contacts().groupNames().value(0), true);
    setUpdatesEnabled(true);

    connect(&sessions_, &telmir::ChatSessions::waitingChanged, this, &TMainForm::UpdateFlashStatusTimer);
    flashStatusTime_.setInterval(FlashStatusInterval);
    connect(&flashStatusTime_, &QTimer::timeout, this, &TMainForm::FlashStatusTimeTimer);
    UpdateFlashStatusTimer();
}

TMainForm::~TMainForm()
{
    flashStatusTime_.stop();
    hotKeys_.OnHotKey = nullptr;
    if (Services.Events)
        Events().Unsubscribe(subscription_);
}

QPoint TMainForm::StartPosition(QPoint saved, QSize size, const QRect& screen)
{
    const int rightmost = screen.left() + screen.width() - size.width() - 10;
    const int left = qMax(0, saved.x());
    QPoint position(left == 0 ? rightmost : qMin(rightmost, left), qMax(10, saved.y()));
    // A saved position below the screen (another monitor, another resolution) would leave
    // the window out of sight.
    position.setY(qMin(position.y(), qMax(screen.top(), screen.top() + screen.height() - size.height())));
    return position;
}

QPoint TMainForm::ClampedToScreen(QPoint position, QSize size, const QRect& screen)
{
    int left = qMin(screen.left() + screen.width() - size.width(), position.x());
    left = qMax(screen.left(), left);
    int top = qMin(screen.top() + screen.height() - size.height(), position.y());
    top = qMax(screen.top(), top);
    return {left, top};
}

void TMainForm::LoadIcons()
{
    statusIcons_.clear();
    for (int status = 0; status < 4; ++status)
        statusIcons_.append(QIcon(SkinFile(QStringLiteral("Status%1.png").arg(status))));
    tray_.setIcons(statusIcons_, QIcon(SkinFile(QStringLiteral("TrayFlash1.png"))),
                   QIcon(SkinFile(QStringLiteral("TrayFlash2.png"))));
    setWindowIcon(QIcon(SkinFile(QStringLiteral("Telmir.png"))));
    Image_TitleIcon->setPixmap(QPixmap(SkinFile(QStringLiteral("Status0.png"))));
}

void TMainForm::BuildControlCenter()
{
    controlCenter_ = new TFrame_ControlCenter(operations_.contacts(), operations_.recent(), Panel_Frame);
    auto* layout = new QVBoxLayout(Panel_Frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(controlCenter_);

    QList<QPixmap> images;
    for (int index = 0; index < 8; ++index)
        images.append(QPixmap(SkinFile(QStringLiteral("Tree%1.png").arg(index))));
    for (TContactListView* list : {static_cast<TContactListView*>(controlCenter_->Ts_UserList),
                                   static_cast<TContactListView*>(controlCenter_->Ts_NewlyUserList)}) {
        list->ImageList = images;
        list->SetItemHeigth(22);
        list->Images = TTreeImages{}; // collapsed 0, expanded 1, man 2 3 4, woman 5 6 7
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(list, &QWidget::customContextMenuRequested, this,
                [this, list](const QPoint& at) { menus_->popupContactMenu(list->viewport()->mapToGlobal(at)); });
    }
    operations_.attach(*controlCenter_);

    TFrame_ControlCenter* center = controlCenter_;
    connect(center->Lab_UserNickNameAndState, &TClickLabel::Clicked, this,
            [this] { menus_->popupStatusMenu(QCursor::pos()); });
    connect(center->Lab_MainMenu, &TClickLabel::Clicked, this, [this] { menus_->popupMainMenu(QCursor::pos()); });
    connect(center->Image_UserImg, &TClickLabel::Clicked, this, [] {
        if (ChatWindowHooks().ShowSettings)
            ChatWindowHooks().ShowSettings(0);
    });
    connect(center->Lab_Idiograph, &TClickLabel::Clicked, this, [center] {
        TContactRecord own;
        if (Users().Get(OwnSign, own) && own.Signing().isEmpty())
            center->OpenSignatureEditor(QString());
    });
    connect(center->Lab_Idiograph, &TClickLabel::DoubleClicked, this, [center] {
        TContactRecord own;
        Users().Get(OwnSign, own);
        center->OpenSignatureEditor(own.Signing());
    });
    connect(center, &TFrame_ControlCenter::SignatureAccepted, this, [this](const QString& text) {
        SetOwnSigning(text);
        operations_.refreshContact(OwnSign);
    });
}

void TMainForm::ShowOwnInfo()
{
    TContactRecord own;
    if (!Users().Get(OwnSign, own))
        return;
    const QString avatar = Services.Images ? Images().AvatarFile(own.PictureId()) : TImageOle::DefaultAvatarFile();
    if (controlCenter_)
        controlCenter_->ShowOwnInfo(QStringLiteral("%1 [%2]").arg(own.NickName(), StatusName(own.Status())),
                                    own.Signing(), avatar);
    menus_->showStatus(own.Status());
    tray_.showOwnStatus(own.Status(), QStringLiteral("Telmir 2012 - %1(%2)").arg(UserFolderName, StatusName(own.Status())));
    Image_TitleIcon->setPixmap(statusIcons_.value(own.Status()).pixmap(16, 16));
}

// ---- events ----

void TMainForm::DoMainEvent(const TEventData& data)
{
    switch (data.Code) {
    case evContactChanged:
        if (data.Key.compare(OwnSign, Qt::CaseInsensitive) == 0)
            ShowOwnInfo();
        operations_.refreshContact(data.Key);
        break;
    case evContactFound:
        operations_.contactFound(data.Key);
        break;
    case evRecentContact:
        operations_.addRecent(data.Key);
        break;
    case evShowMain:
        tray_.icon().SetVisible(true);
        ShowMainWindow();
        break;
    case evBossKey:
        if (tray_.icon().Visible() || (!TTrayIcon::Available() && isVisible())) {
            hide();
            tray_.icon().SetVisible(false);
        } else {
            tray_.icon().SetVisible(true);
            ShowMainWindow();
        }
        break;
    case evMessageWaiting:
        sessions_.addWaiting(data.Key);
        break;
    default:
        break;
    }
}

void TMainForm::ShowHint(const QString& sign, const QString& text)
{
    Q_UNUSED(sign);
    tray_.showHint(text);
}

// ---- the timer: automatic away and waiting messages ----

void TMainForm::UpdateFlashStatusTimer()
{
    // The tick is needed only while something can change: idle time or waiting messages.
    const bool needed = ownStatus_.needsChecks() || !sessions_.waiting().isEmpty();
    if (needed && !flashStatusTime_.isActive())
        flashStatusTime_.start();
    else if (!needed)
        flashStatusTime_.stop();
}

void TMainForm::FlashStatusTimeTimer()
{
    ownStatus_.checkAutoAway();
    tray_.signalNext();
    UpdateFlashStatusTimer();
}

// ---- showing, hiding, closing ----

void TMainForm::ShowMainWindow()
{
    show();
    move(ClampedToScreen(pos(), size(), WorkArea(this)));
    raise();
    activateWindow();
}

void TMainForm::HideToTray()
{
    if (TTrayIcon::Available() && tray_.icon().Visible())
        hide();
    else
        showMinimized(); // with no tray to come back from, hiding would lose the window
}

void TMainForm::MinimizeClicked() { HideToTray(); }

void TMainForm::closeEvent(QCloseEvent* event)
{
    if (!exiting_ && Settings.closetomin) {
        event->ignore();
        HideToTray();
        return;
    }
    if (!saved_) {
        saved_ = true;
        Settings.mainfrm_top = y();
        Settings.mainfrm_left = x();
        // Out of sight at once; the offline announcement and the saving follow when the
        // engine ends.
        hide();
        tray_.icon().SetVisible(false);
    }
    event->accept();
    QCoreApplication::quit();
}

void TMainForm::Exit()
{
    exiting_ = true;
    close();
}

// ---- the program's own commands ----

void TMainForm::OpenHelp()
{
    const QString help = QCoreApplication::applicationDirPath() + QStringLiteral("/Pavoli.chm");
    if (!QFileInfo::exists(help)) {
        ShowInformationBox(this, QStringLiteral("找不到帮助文件 %1。").arg(help));
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(help)))
        ShowInformationBox(this, QStringLiteral("没有可以打开帮助文件 %1 的程序。").arg(help));
}

void TMainForm::OpenWebSite()
{
    if (!QDesktopServices::openUrl(QUrl(MakerWebSite)))
        ShowInformationBox(this, QStringLiteral("无法打开网页 %1。").arg(MakerWebSite));
}
