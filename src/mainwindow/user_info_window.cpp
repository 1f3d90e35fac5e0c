/*
 * Shows one contact's profile in a skinned window with two pages, editable only when the sign is
 * the user's own. The constructor builds both pages and fills them from the contact store.
 * fillUserInfo shows the record and its cached avatar, then calls fetchAvatar, which starts one
 * download of that avatar; a received picture fills the window again. saveUserInfo copies the
 * fields back, either into the own profile through the core or into the contact's record followed
 * by an evContactChanged event. AboutBox shows the version, a support link opened through the
 * replaceable openLink, and how the own address was chosen.
 */
#include "user_info_window.h"

#include "codec/share.h"
#include "core/core_engine.h"
#include "core/event_codes.h"
#include "store/contact_store.h"
#include "core/picture_requests.h"
#include "store/image_cache.h"
#include "store/picture_downloader.h"

#include <QDesktopServices>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <utility>

#ifndef TELMIR_VERSION
// Without a build-time version, the about box shows the label "产品版本: " with nothing after it.
#define TELMIR_VERSION ""
#endif

namespace telmir {

namespace {

const QString WebSite = QStringLiteral("https://www.orvane.example/");

// Object names let the controls be found with findChild.
QLineEdit* field(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

QPlainTextEdit* memoField(QWidget* parent, const char* name)
{
    auto* memo = new QPlainTextEdit(parent);
    memo->setObjectName(QString::fromLatin1(name));
    memo->setFixedHeight(60);
    return memo;
}

} // namespace

// own_ compares case-insensitively with ownSign, and an empty sign is never own.
UserInfoWindow::UserInfoWindow(CoreEngine& core, const QString& sign, QWidget* parent)
    : SkinnedFrame(FrameStyle {.toolWindow = false,
                               .grip = GripEdge::BottomLeft,
                               .titleLeftPicture = QStringLiteral("Dis029.jpg")},
                   parent),
      core_(core), sign_(sign), own_(!sign.isEmpty() && sign.compare(ownSign, Qt::CaseInsensitive) == 0)
{
    // The window deletes itself on close, and the avatar download it owns is destroyed with it.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("UserInfoWindow"));
    setWindowTitle(QStringLiteral("好友资料"));
    caption_->setText(QStringLiteral("好友资料"));

    auto* baseButton = new QPushButton(QStringLiteral("基础资料"), content_);
    auto* moreButton = new QPushButton(QStringLiteral("更多资料"), content_);
    baseButton->setToolTip(QStringLiteral("基础资料"));
    moreButton->setToolTip(QStringLiteral("更多资料"));
    connect(baseButton, &QPushButton::clicked, this, [this] { showInfoPage(0); });
    connect(moreButton, &QPushButton::clicked, this, [this] { showInfoPage(1); });

    auto* basePage = new QWidget;
    avatar_ = new QLabel(basePage);
    avatar_->setObjectName(QStringLiteral("avatar"));
    // fillUserInfo scales the avatar to this 99 × 111 box, keeping its aspect ratio.
    avatar_->setFixedSize(99, 111);
    avatar_->setAlignment(Qt::AlignCenter);
    avatar_->setFrameShape(QFrame::Box);
    // Each field is created on its page; the stack below takes over both pages.
    userId_ = field(basePage, "uid");
    nickName_ = field(basePage, "uname");
    sex_ = field(basePage, "sex");
    constellation_ = field(basePage, "constellation");
    age_ = field(basePage, "age");
    signing_ = memoField(basePage, "signing");
    auto* baseForm = new QFormLayout;
    baseForm->addRow(QStringLiteral("用户账号"), userId_);
    baseForm->addRow(QStringLiteral("用户昵称"), nickName_);
    baseForm->addRow(QStringLiteral("性    别"), sex_);
    baseForm->addRow(QStringLiteral("星    座"), constellation_);
    baseForm->addRow(QStringLiteral("年    龄"), age_);
    baseForm->addRow(QStringLiteral("个性签名"), signing_);
    auto* baseLayout = new QHBoxLayout(basePage);
    baseLayout->addWidget(avatar_, 0, Qt::AlignTop);
    baseLayout->addLayout(baseForm, 1);

    auto* morePage = new QWidget;
    communication_ = field(morePage, "Communication");
    phone_ = field(morePage, "phone");
    email_ = field(morePage, "email");
    qqMsn_ = field(morePage, "qqmsn");
    address_ = memoField(morePage, "area");
    memo_ = memoField(morePage, "mytext");
    auto* moreForm = new QFormLayout(morePage);
    moreForm->addRow(QStringLiteral("移动电话"), communication_);
    moreForm->addRow(QStringLiteral("座机电话"), phone_);
    moreForm->addRow(QStringLiteral("电子邮件"), email_);
    moreForm->addRow(QStringLiteral("QQ / MSN"), qqMsn_);
    moreForm->addRow(QStringLiteral("联系地址"), address_);
    moreForm->addRow(QStringLiteral("备注信息"), memo_);

    // Page 0 holds the base data and the avatar, page 1 the contact details.
    pages_ = new QStackedWidget(content_);
    pages_->addWidget(basePage);
    pages_->addWidget(morePage);

    // The user id never changes; a contact's data is the contact's own, shown read-only.
    userId_->setReadOnly(true);
    userId_->setStyleSheet(QStringLiteral("background: rgb(242,242,242);"));
    // Own fields stay editable with the default look; other contacts' fields are read-only on the
    // same grey as the user id.
    for (QLineEdit* edit : {nickName_, sex_, constellation_, age_, communication_, phone_, email_, qqMsn_}) {
        edit->setReadOnly(!own_);
        if (!own_)
            edit->setStyleSheet(QStringLiteral("background: rgb(242,242,242);"));
    }
    for (QPlainTextEdit* memo : {signing_, address_, memo_}) {
        memo->setReadOnly(!own_);
        if (!own_)
            memo->setStyleSheet(QStringLiteral("background: rgb(242,242,242);"));
    }

    auto* yesButton = new QPushButton(QStringLiteral("确定"), content_);
    yesButton->setObjectName(QStringLiteral("yesButton"));
    auto* closeButton = new QPushButton(QStringLiteral("关闭"), content_);
    connect(yesButton, &QPushButton::clicked, this, &UserInfoWindow::saveUserInfo);
    // "关闭" closes without saving; only "确定" writes the fields back.
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);

    auto* tabs = new QHBoxLayout;
    tabs->addWidget(baseButton);
    tabs->addWidget(moreButton);
    tabs->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(yesButton);
    buttons->addWidget(closeButton);
    auto* layout = new QVBoxLayout(content_);
    layout->addLayout(tabs);
    layout->addWidget(pages_, 1);
    layout->addLayout(buttons);

    // Client size plus the frame: both side borders, the title bar and the bottom border.
    resize(ClientSize.width() + 2 * SideWidth, ClientSize.height() + TitleHeight + BottomHeight);
    // Filling needs the pages built above; page 0 is shown first.
    showInfoPage(0);
    fillUserInfo();
}

void UserInfoWindow::showInfoPage(int page)
{
    // Any other index leaves the page as it is.
    if (page == 0 || page == 1)
        pages_->setCurrentIndex(page);
}

int UserInfoWindow::infoPage() const { return pages_->currentIndex(); }

void UserInfoWindow::fillUserInfo()
{
    ContactRecord record;
    // An unknown sign leaves every field empty, keeps the default caption and fetches nothing.
    if (!core_.users().get(sign_, record))
        return;
    userId_->setText(record.userId());
    nickName_->setText(record.nickName());
    sex_->setText(record.sex());
    constellation_->setText(record.constellation());
    age_->setText(record.age());
    signing_->setPlainText(record.signing());
    communication_->setText(record.communication());
    phone_->setText(record.phone());
    email_->setText(record.email());
    qqMsn_->setText(record.qqMsn());
    address_->setPlainText(record.address());
    memo_->setPlainText(record.memo());
    // A nickname "abc" gives the caption "abc 的资料".
    const QString caption = record.nickName() + QStringLiteral(" 的资料");
    setWindowTitle(caption);
    caption_->setText(caption);
    const QPixmap picture(core_.images().avatarFile(record.pictureId()));
    // The pixmap is null when the file is missing or is not a picture.
    if (picture.isNull())
        avatar_->clear(); // a broken avatar file shows nothing
    else
        avatar_->setPixmap(picture.scaled(avatar_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    fetchAvatar(record.pictureId());
}

UserInfoWindow::~UserInfoWindow() = default;

void UserInfoWindow::fetchAvatar(const QString& name)
{
    // The contact's avatar is asked for once a window, whether or not a chat with it is open.
    if (own_ || avatarFetch_ || name.size() != ImageCache::NameLength || core_.images().hasPicture(name))
        return;
    // Built on the core's image cache, the user's images folder and the core's bind address;
    // connectPictureDownloader ties it to this contact's sign.
    avatarFetch_ = std::make_unique<PictureDownloader>(core_.images(), userImagesFolder(), core_.bindAddress());
    connectPictureDownloader(*avatarFetch_, core_.handlerContext(), sign_);
    // nextName gives the name on its first call and an empty string afterwards: std::exchange
    // returns the old false and leaves true, so only one name is asked for.
    avatarFetch_->nextName = [asked = false, name]() mutable { return std::exchange(asked, true) ? QString() : name; };
    // A received picture refills the window; that fillUserInfo finds avatarFetch_ already set and
    // so starts no second download.
    avatarFetch_->downloadEnded = [this](const QString&, bool received) {
        if (received)
            fillUserInfo();
    };
    avatarFetch_->requestNext();
}

void UserInfoWindow::saveUserInfo()
{
    // Copies every field except the user id, which is read-only.
    const auto copyFields = [this](ContactRecord& record) {
        record.setSex(sex_->text());
        record.setAge(age_->text());
        record.setNickName(nickName_->text());
        record.setMemo(memo_->toPlainText());
        record.setSigning(signing_->toPlainText());
        record.setAddress(address_->toPlainText());
        record.setPhone(phone_->text());
        record.setQqMsn(qqMsn_->text());
        record.setEmail(email_->text());
        record.setConstellation(constellation_->text());
        record.setCommunication(communication_->text());
    };
    if (own_) {
        // An empty nickname saves nothing and shows no message.
        if (nickName_->text().isEmpty())
            return;
        // The edit returns whether copying the fields changed the record's bytes.
        core_.changeOwnProfile([&](ContactRecord& own) {
            const QByteArray before = own.bytes();
            copyFields(own);
            return own.bytes() != before;
        });
        return;
    }
    // The event is posted only when modify returns true.
    if (core_.users().modify(sign_, copyFields))
        core_.events().postToMain(evContactChanged, sign_);
}

// ---- about ----

AboutBox::AboutBox(QWidget* parent) : QDialog(parent)
{
    // A fixed-size dialog with a system menu and a close button.
    setWindowTitle(QStringLiteral("关于"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setFixedSize(509, 364);
    // By default links open in the desktop's default handler; openLink can be replaced, and when
    // it is emptied a click does nothing.
    openLink = [](const QUrl& url) { QDesktopServices::openUrl(url); };

    auto* title = new QLabel(QStringLiteral("Telmir"), this);
    title->setStyleSheet(QStringLiteral("font-size: 28px; font-weight: bold; color: rgb(0,128,255);"));
    auto* subtitle = new QLabel(QStringLiteral("局域网即时通讯（无需服务器）"), this);
    auto* version = new QLabel(versionText(), this);
    version->setObjectName(QStringLiteral("version"));
    auto* site = new QLabel(QStringLiteral("<a href=\"%1\" style=\"color:blue\">官方支持网站</a>").arg(WebSite), this);
    site->setObjectName(QStringLiteral("homeSite"));
    site->setCursor(Qt::PointingHandCursor);
    // The link responds to the mouse only, not to keyboard focus.
    site->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    connect(site, &QLabel::linkActivated, this, [this](const QString& link) {
        if (openLink)
            openLink(QUrl(link));
    });
    auto* address = new QLabel(ownAddressDescription(ownAddressChoice), this);
    address->setObjectName(QStringLiteral("ownAddress"));
    // Plain text, so the address and the interface name are shown as written and never read as
    // markup.
    address->setTextFormat(Qt::PlainText);
    address->setWordWrap(true);
    auto* contact = new QLabel(QStringLiteral("Telmir 开发组\n电子邮件: support@orvane.example"), this);
    auto* close = new QPushButton(QStringLiteral("关闭(&C)"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 12);
    layout->addWidget(title);
    layout->addWidget(subtitle);
    layout->addSpacing(16);
    layout->addWidget(version);
    layout->addWidget(site);
    layout->addSpacing(12);
    layout->addWidget(address);
    layout->addSpacing(12);
    layout->addWidget(contact);
    layout->addStretch(1);
    layout->addLayout(bottom);
}

// TELMIR_VERSION must expand to a string literal, since it is pasted into QStringLiteral.
QString AboutBox::versionText() { return QStringLiteral("产品版本: ") + QStringLiteral(TELMIR_VERSION); }

QString AboutBox::ownAddressDescription(const OwnAddressChoice& choice)
{
    const QString address = choice.address;
    // Each source says where the address came from; Loopback leaves the switch for the text below,
    // which asks for --address.
    switch (choice.source) {
    case OwnAddressSource::Given:
        return QStringLiteral("本机地址: %1（由 --address 指定）").arg(address);
    case OwnAddressSource::DefaultRoute:
        return QStringLiteral("本机地址: %1（网卡 %2，默认路由所在的网卡）").arg(address, choice.interfaceName);
    case OwnAddressSource::FirstInterface:
        return QStringLiteral("本机地址: %1（网卡 %2，第一个已连接的网卡；没有默认路由）")
            .arg(address, choice.interfaceName);
    case OwnAddressSource::HostName:
        return QStringLiteral("本机地址: %1（由计算机名解析得到；没有已连接的网卡）").arg(address);
    case OwnAddressSource::LinkLocal:
        return QStringLiteral("本机地址: %1（网卡 %2 自动分配的地址，只有同一链路上的计算机能访问；"
                              "可用 --address 指定其他地址）")
            .arg(address, choice.interfaceName);
    case OwnAddressSource::Loopback:
        break;
    }
    return QStringLiteral("本机地址: %1 是回环地址：没有任何网卡有地址，其他计算机无法访问本机。"
                          "请用 --address 指定地址。")
        .arg(address);
}

} // namespace telmir
