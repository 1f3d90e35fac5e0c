// The main window: start-up, own information, the contact lists, events, waiting messages,
// the tray icon and closing.
#include "main_window.h"

#include "codec/share.h"
#include "core/contact_commands.h"
#include "core/event_codes.h"
#include "core/presence_model.h"
#include "core/services.h"
#include "core/udpcore.h"
#include "mainwindow/desktop_hot_keys.h"
#include "mainwindow/sys_hot_key.h"
#include "mainwindow/x11_idle_time.h"
#include "store/chat_store.h"
#include "store/contact_store.h"
#include "store/image_cache.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QMenu>
#include <QVBoxLayout>
#include <algorithm>
#include <QGuiApplication>
#include <QScreen>
#include <QSessionManager>

bool MainFormExiting = false;

namespace {

QRect WorkArea(const QWidget* window)
{
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

} // namespace

TMainForm::TMainForm(Tudpcore& core, TSysHotKey& hotKeys, telmir::ChatSessions& sessions,
                     std::function<void(const QString&)> openChat, QWidget* parent)
    : TFrmMain(TTrayIcon::Available(), parent),
      Sweep([&core] { core.SweepSubnets(); }, [&core] { return core.FlushOutgoing(std::chrono::milliseconds(0)); }),
      core_(core), hotKeys_(hotKeys), sessions_(sessions), openChat_(std::move(openChat))
{
    setWindowTitle(QStringLiteral("Telmir 2012"));
    Lab_Caption->setText(QStringLiteral("Telmir 2012"));
    setMinimumSize(SmallestMainSize);
    resize(DefaultSize);
    IdleMilliseconds = DesktopIdleMilliseconds;

    subscription_ = core_.Events().Subscribe(tcMain, {}, [this](const TEventData& data) { DoMainEvent(data); });

    MainTrayIcon = new TTrayIcon(this);
    LoadIcons();
    BuildMenus();
    connect(MainTrayIcon, &TTrayIcon::Clicked, this, &TMainForm::MainTrayIconClick);
    connect(MainTrayIcon, &TTrayIcon::DoubleClicked, this, &TMainForm::MainTrayIconDblClick);
    connect(MainTrayIcon, &TTrayIcon::SingleClickSettled, this, &TMainForm::PopupStatusMenu);
    connect(MainTrayIcon, &TTrayIcon::RightPressed, this, [this] { MainPopup->popup(QCursor::pos()); });
    // Every clipboard change is news for the remote-assistance panes.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this,
            [] { if (Services.Events) Events().PostToAll(evClipboardChanged); });
    // The desktop session ends: close for good.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) {
        MainFormExiting = true;
        close();
    });

    move(StartPosition(QPoint(Settings.mainfrm_left, Settings.mainfrm_top), size(), WorkArea(this)));

    hotKeys_.SetActive(true);
    hotKeys_.OnHotKey = [this](int index) { SysHotKeyHotKey(hotKeys_, index); };
    RegisterHotKeys(hotKeys_);

    setUpdatesEnabled(false);
    BuildControlCenter();
    ShowOwnInfo();
    LoadContactTree();
    LoadRecentList();
    if (!Settings.runmini)
        core_.Events().PostToMain(evShowMain);
    ControlCenter->Ts_UserList->SetGroupExpanded(contacts_.groupNames().value(0), true);
    setUpdatesEnabled(true);

    // A chat that opens shows the contact's messages: they wait no longer.
    connect(&sessions_, &telmir::ChatSessions::opened, this, &TMainForm::StopSignalling);
    connect(&sessions_, &telmir::ChatSessions::waitingChanged, this, &TMainForm::UpdateFlashStatusTimer);
    FlashStatusTime.setInterval(FlashStatusInterval);
    connect(&FlashStatusTime, &QTimer::timeout, this, &TMainForm::FlashStatusTimeTimer);
    UpdateFlashStatusTimer();
}

TMainForm::~TMainForm()
{
    FlashStatusTime.stop();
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
    MainTrayIcon->SetIcons({statusIcons_.value(0), QIcon(SkinFile(QStringLiteral("TrayFlash1.png"))),
                            QIcon(SkinFile(QStringLiteral("TrayFlash2.png")))});
    setWindowIcon(QIcon(SkinFile(QStringLiteral("Telmir.png"))));
    Image_TitleIcon->setPixmap(QPixmap(SkinFile(QStringLiteral("Status0.png"))));
}

void TMainForm::BuildControlCenter()
{
    ControlCenter = new TFrame_ControlCenter(contacts_, recent_, Panel_Frame);
    auto* layout = new QVBoxLayout(Panel_Frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ControlCenter);

    QList<QPixmap> images;
    for (int index = 0; index < 8; ++index)
        images.append(QPixmap(SkinFile(QStringLiteral("Tree%1.png").arg(index))));
    for (TContactListView* list : {static_cast<TContactListView*>(ControlCenter->Ts_UserList),
                                   static_cast<TContactListView*>(ControlCenter->Ts_NewlyUserList)}) {
        list->ImageList = images;
        list->SetItemHeigth(22);
        list->Images = TTreeImages{}; // collapsed 0, expanded 1, man 2 3 4, woman 5 6 7
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint& at) {
            UserListPopupPopup();
            UserListPopup->popup(list->viewport()->mapToGlobal(at));
        });
        connect(list, &TContactListView::ContactActivated, this, &TMainForm::ITEM_SendMsgClick);
        list->OnDropFile = [this](const QString& files) { DropFiles(files); };
    }
    TIMTreeList* tree = ControlCenter->Ts_UserList;
    tree->OnRenameGroup = [this](const QString& from, const QString& to, bool& can) { RenameGroupNotify(from, to, can); };
    tree->OnRenameUser = [this](const QString& sign, const QString& name, const QString&) { RenameUserNotify(sign, name); };
    tree->OnDropContact = [this](const QString& sign, const QString& group) { MoveContactCommand(sign, group); };
    contacts_.addGroup(DefaultGroupName, true);
    contacts_.addGroup(BlacklistGroupName, true);
    tree->SetOnlyOnline(Settings.showonline);
    WireControlCenter();
}

void TMainForm::WireControlCenter()
{
    TFrame_ControlCenter* center = ControlCenter;
    connect(center->Ts_UserList, &TContactListView::ListPressed, this, &TMainForm::TreeClicked);
    connect(center->Lab_UserNickNameAndState, &TClickLabel::Clicked, this, &TMainForm::PopupStatusMenu);
    connect(center->Lab_MainMenu, &TClickLabel::Clicked, this, [this] { MainPopup->popup(QCursor::pos()); });
    connect(center->Image_Search, &TClickLabel::Clicked, this, &TMainForm::ITEM_SearchUserClick);
    connect(center->Image_UserImg, &TClickLabel::Clicked, this, [this] { ITEM_Config->trigger(); });
    connect(center->Lab_Idiograph, &TClickLabel::Clicked, this, [this] {
        TContactRecord own;
        if (Users().Get(OwnSign, own) && own.Signing().isEmpty())
            ControlCenter->OpenSignatureEditor(QString());
    });
    connect(center->Lab_Idiograph, &TClickLabel::DoubleClicked, this, [this] {
        TContactRecord own;
        Users().Get(OwnSign, own);
        ControlCenter->OpenSignatureEditor(own.Signing());
    });
    connect(center, &TFrame_ControlCenter::SignatureAccepted, this, [this](const QString& text) {
        SetOwnSigning(text);
        RefreshContact(OwnSign);
    });
    connect(&Sweep, &telmir::SweepProgress::changed, this,
            [this] { ControlCenter->ShowSweepStatus(Sweep.statusText(), Sweep.running()); });
    connect(center->Ed_SearchKey, &TSearchEdit::SearchRequested, this, &TMainForm::SearchContacts);
    connect(center->Lab_Search, &TClickLabel::Clicked, this, &TMainForm::SearchContacts);
}

void TMainForm::PopupStatusMenu()
{
    // Right-aligned: the menu hangs to the left of the pointer, towards the screen, as the
    // window and the tray sit at the right edge.
    StatusPopupPopup();
    const QPoint at = QCursor::pos();
    StatusPopup->popup(QPoint(at.x() - StatusPopup->sizeHint().width(), at.y()));
}

// ---- own information and the lists ----

void TMainForm::ShowOwnInfo()
{
    TContactRecord own;
    if (!Users().Get(OwnSign, own))
        return;
    const QString avatar = Services.Images ? Images().AvatarFile(own.PictureId()) : TImageOle::DefaultAvatarFile();
    if (ControlCenter)
        ControlCenter->ShowOwnInfo(QStringLiteral("%1 [%2]").arg(own.NickName(), StatusName(own.Status())),
                                   own.Signing(), avatar);
    UpdateStatusChecks(own.Status());
    MainTrayIcon->SetHint(QStringLiteral("Telmir 2012 - %1(%2)").arg(UserFolderName, StatusName(own.Status())));
    MainTrayIcon->SetIcon(0, statusIcons_.value(own.Status()));
    if (!MainTrayIcon->CycleIcons())
        MainTrayIcon->ShowIcon(0);
    Image_TitleIcon->setPixmap(statusIcons_.value(own.Status()).pixmap(16, 16));
}

void TMainForm::EnsureGroup(const QString& group)
{
    if (!group.isEmpty() && !contacts_.groupExists(group))
        contacts_.addGroup(group, false, BlacklistGroupName);
}

void TMainForm::RefreshContactNode(const TContactRecord& record)
{
    telmir::ContactValues values;
    values.sign = record.UserSign();
    values.nickName = record.NickName();
    if (values.nickName.isEmpty()) // found by a sweep, its information not yet arrived
        values.nickName = record.UserId().isEmpty() ? record.LanIp() : record.UserId();
    values.status = record.Status() == StatusInvisible && record.VisibleWhenInvisible() ? StatusOnline : record.Status();
    values.sex = record.Sex() == QStringLiteral("女") ? 1 : 0;
    values.signing = record.Signing();
    values.searchFields = SearchFields(record);
    // A refresh must not stop the signalling of a waiting message.
    const telmir::ContactListModel::Contact* shown = contacts_.contact(values.sign);
    values.flashing = shown && shown->values.flashing;
    const QString group = record.GroupName().isEmpty() ? DefaultGroupName : record.GroupName();
    EnsureGroup(group);
    contacts_.addOrUpdateContact(contacts_.groupName(group), values); // groups match in any letter case
}

void TMainForm::LoadContactTree()
{
    for (const TContactRecord& record : Users().AllRecords())
        RefreshContactNode(record);
}

void TMainForm::LoadRecentList()
{
    for (const QString& sign : Chats().RecentSigns())
        if (sign.compare(OwnSign, Qt::CaseInsensitive) != 0)
            recent_.addContact(sign);
}

void TMainForm::RefreshContact(const QString& sign)
{
    TContactRecord record;
    if (Users().Get(sign, record))
        RefreshContactNode(record);
}

// ---- events ----

void TMainForm::DoMainEvent(const TEventData& data)
{
    switch (data.Code) {
    case evContactChanged:
        if (data.Key.compare(OwnSign, Qt::CaseInsensitive) == 0)
            ShowOwnInfo();
        RefreshContact(data.Key);
        break;
    case evContactFound:
        Sweep.contactFound(data.Key);
        RefreshContact(data.Key);
        break;
    case evRecentContact:
        recent_.addContact(data.Key);
        break;
    case evShowMain:
        MainTrayIcon->SetVisible(true);
        ShowMainWindow();
        break;
    case evBossKey:
        if (MainTrayIcon->Visible() || (!TTrayIcon::Available() && isVisible())) {
            hide();
            MainTrayIcon->SetVisible(false);
        } else {
            MainTrayIcon->SetVisible(true);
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
    if (Settings.showupdownhint && !text.isEmpty())
        MainTrayIcon->ShowMessage(QStringLiteral("Telmir 2012"), text);
    Q_UNUSED(sign);
}

// ---- waiting messages and automatic away ----

void TMainForm::UpdateFlashStatusTimer()
{
    // The tick is needed only while something can change: idle time or waiting messages.
    const bool needed = Settings.allow_auto_status || AutoAway.Active() || !sessions_.waiting().isEmpty();
    if (needed && !FlashStatusTime.isActive())
        FlashStatusTime.start();
    else if (!needed)
        FlashStatusTime.stop();
}

void TMainForm::FlashStatusTimeTimer()
{
    CheckAutoAway();
    sessions_.dropVanished();
    if (!MainTrayIcon->CycleIcons() && !sessions_.waiting().isEmpty())
        FlashContact(sessions_.waiting().first(), true);
    UpdateFlashStatusTimer();
}

void TMainForm::CheckAutoAway()
{
    if (!Settings.allow_auto_status && !AutoAway.Active())
        return;
    TContactRecord own;
    if (!Users().Get(OwnSign, own))
        return;
    const long long idle = IdleMilliseconds ? IdleMilliseconds() : -1;
    const bool isIdle = Settings.allow_auto_status && idle >= 0 && idle > qint64(Settings.status_outtime) * 60 * 1000;
    if (const auto status = AutoAway.Check(isIdle, own.Status(), Settings.auto_status)) {
        core_.ChangeOwnStatus(*status);
        ShowOwnInfo();
        RefreshContact(OwnSign);
    }
}

void TMainForm::FlashContact(const QString& sign, bool on)
{
    if (!Users().Exists(sign))
        return;
    MainTrayIcon->SetCycleIcons(on);
    contacts_.setFlashing(sign, on);
    if (on) {
        MainTrayIcon->md5name = sign;
    } else {
        MainTrayIcon->ShowIcon(0);
        MainTrayIcon->md5name.clear();
    }
}

void TMainForm::OpenPendingMessage()
{
    if (!MainTrayIcon->CycleIcons())
        return;
    const QString sign = MainTrayIcon->md5name;
    FlashContact(sign, false);
    openChat_(sign); // the opened chat takes it off the list
    sessions_.removeWaiting(sign);
}

void TMainForm::StopSignalling(const QString& sign)
{
    if (MainTrayIcon->CycleIcons() && MainTrayIcon->md5name.compare(sign, Qt::CaseInsensitive) == 0) {
        MainTrayIcon->SetCycleIcons(false);
        MainTrayIcon->ShowIcon(0);
        MainTrayIcon->md5name.clear();
    }
    contacts_.setFlashing(sign, false);
    sessions_.removeWaiting(sign);
}

// ---- the tray icon and showing the window ----

void TMainForm::MainTrayIconClick() { OpenPendingMessage(); }

void TMainForm::MainTrayIconDblClick()
{
    if (MainTrayIcon->CycleIcons()) {
        OpenPendingMessage();
        return;
    }
    ShowMainWindow();
}

void TMainForm::ShowMainWindow()
{
    show();
    move(ClampedToScreen(pos(), size(), WorkArea(this)));
    raise();
    activateWindow();
}

void TMainForm::HideToTray()
{
    if (TTrayIcon::Available() && MainTrayIcon->Visible())
        hide();
    else
        showMinimized(); // with no tray to come back from, hiding would lose the window
}

void TMainForm::MinimizeClicked() { HideToTray(); }

void TMainForm::closeEvent(QCloseEvent* event)
{
    if (!MainFormExiting && Settings.closetomin) {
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
        MainTrayIcon->SetVisible(false);
    }
    event->accept();
    QCoreApplication::quit();
}

void TMainForm::ITEM_ExitClick()
{
    MainFormExiting = true;
    close();
}
