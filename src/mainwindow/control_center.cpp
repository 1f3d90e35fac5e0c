#include "control_center.h"

#include <QFileInfo>
#include <QKeyEvent>

namespace telmir {

void SignatureEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit accepted(text());
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        emit cancelled();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void SignatureEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (isVisible())
        emit cancelled();
}

namespace {

constexpr int SignatureLimit = 64; // the width of the signature in the contact record

ClickLabel* hotLabel(QWidget* parent, const QString& hint)
{
    auto* label = new ClickLabel(parent);
    label->setToolTip(hint);
    label->setCursor(Qt::PointingHandCursor);
    return label;
}

} // namespace

ControlCenter::ControlCenter(telmir::ContactListModel& contacts, telmir::RecentContactsModel& recent, QWidget* parent)
    : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    Image_InfoCenter = new SkinImage(this, SkinImage::Fill::ExtendRight);
    Image_UserImgBorder = new SkinImage(Image_InfoCenter);
    Image_UserImg = hotLabel(Image_InfoCenter, QString());
    Image_UserImg->setScaledContents(true);
    Lab_UserNickNameAndState = hotLabel(Image_InfoCenter, QString());
    Lab_UserNickNameAndState->setStyleSheet(QStringLiteral("font-weight: bold;"));
    Lab_Idiograph = new telmir::ElidingLabel(Image_InfoCenter);
    Lab_Idiograph->setToolTip(QStringLiteral("双击修改个性签名"));
    Lab_Idiograph->setCursor(Qt::PointingHandCursor);
    Lab_Idiograph->setStyleSheet(QStringLiteral("color: #3a5f83;"));
    Image_EditBorder = new SkinImage(Image_InfoCenter, SkinImage::Fill::Stretch);
    Ed_Key = new SignatureEdit(Image_InfoCenter);
    Ed_Key->setFrame(false);
    Ed_Key->setMaxLength(SignatureLimit);
    Image_EditBorder->hide();
    Ed_Key->hide();

    Panel_Search = new QWidget(this);
    Image_Search0 = new SkinImage(Panel_Search);
    Image_Search1 = new SkinImage(Panel_Search, SkinImage::Fill::Tile);
    Image_Search2 = new SkinImage(Panel_Search);
    Ed_SearchKey = new SearchEdit(Panel_Search);
    QPalette clear = Ed_SearchKey->palette(); // the field is drawn by the skin
    clear.setColor(QPalette::Base, Qt::transparent);
    Ed_SearchKey->setPalette(clear);
    Ed_SearchKey->setFocusPolicy(Qt::ClickFocus); // the placeholder stays until the user clicks in
    Lab_Search = hotLabel(Panel_Search, QStringLiteral("点击搜索"));

    Panel_PageHearder = new QWidget(this);
    Image_Page = new SkinImage(Panel_PageHearder, SkinImage::Fill::ExtendRight);
    Lab_Page1Button = hotLabel(Panel_PageHearder, QStringLiteral("联系人"));
    Lab_Page2Button = hotLabel(Panel_PageHearder, QStringLiteral("最近联系人"));

    Page_Control = new QStackedWidget(this);
    Ts_UserList = new ContactTree(contacts);
    Ts_NewlyUserList = new RecentList(recent);
    Ts_MySafeSpace = new QWidget;
    Page_Control->addWidget(Ts_UserList);
    Page_Control->addWidget(Ts_NewlyUserList);
    Page_Control->addWidget(Ts_MySafeSpace);
    setFocusProxy(Ts_UserList);

    Image_ControlBkg = new SkinImage(this, SkinImage::Fill::ExtendRight);
    Image_MainMenu = new SkinImage(Image_ControlBkg);
    Lab_MainMenu = hotLabel(Image_ControlBkg, QStringLiteral("点击打开主菜单"));
    Image_Search = hotLabel(Image_ControlBkg, QStringLiteral("点击刷新联系人"));
    Image_MySpace = new ClickLabel(Image_ControlBkg);
    Image_MySpace->setToolTip(QStringLiteral("功能未开发"));
    sweepStatus_ = new QLabel(Image_ControlBkg);
    sweepStatus_->setWordWrap(true);
    sweepStatus_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    sweepStatus_->setStyleSheet(QStringLiteral("color: #3a5f83;"));
    sweepBusy_ = new QProgressBar(Image_ControlBkg);
    sweepBusy_->setRange(0, 0); // no end known: the bar only shows that work goes on
    sweepBusy_->setTextVisible(false);
    sweepStatus_->hide();
    sweepBusy_->hide();

    // Hover pictures.
    connect(Lab_Search, &ClickLabel::entered, this,
            [this] { Image_Search2->loadSkin(QStringLiteral("SearchHot.BMP")); });
    connect(Lab_Search, &ClickLabel::left, this, [this] { Image_Search2->loadSkin(QStringLiteral("Search.BMP")); });
    connect(Lab_MainMenu, &ClickLabel::entered, this,
            [this] { Image_MainMenu->loadSkin(QStringLiteral("MenuMainHot.bmp")); });
    connect(Lab_MainMenu, &ClickLabel::left, this,
            [this] { Image_MainMenu->loadSkin(QStringLiteral("MenuMain.bmp")); });
    connect(Image_Search, &ClickLabel::entered, this,
            [this] { setLabelSkin(Image_Search, QStringLiteral("RefreshHot.bmp")); });
    connect(Image_Search, &ClickLabel::left, this,
            [this] { setLabelSkin(Image_Search, QStringLiteral("Refresh.bmp")); });
    connect(Lab_Page1Button, &ClickLabel::entered, this, [this] { hoverPage(0); });
    connect(Lab_Page2Button, &ClickLabel::entered, this, [this] { hoverPage(1); });
    for (ClickLabel* button : {Lab_Page1Button, Lab_Page2Button})
        connect(button, &ClickLabel::left, this, [this] { hoverPage(-1); });
    connect(Lab_Page1Button, &ClickLabel::clicked, this, [this] { showPage(0); });
    connect(Lab_Page2Button, &ClickLabel::clicked, this, [this] { showPage(1); });

    connect(Ed_Key, &SignatureEdit::accepted, this, [this](const QString& text) {
        closeSignatureEditor();
        if (!text.isEmpty()) {
            Lab_Idiograph->setFullText(text);
            emit signatureAccepted(text);
        }
    });
    connect(Ed_Key, &SignatureEdit::cancelled, this, &ControlCenter::closeSignatureEditor);

    loadSkin();
}

void ControlCenter::loadSkin()
{
    Image_InfoCenter->loadSkin(QStringLiteral("Dis012.jpg"));
    Image_UserImgBorder->loadSkin(QStringLiteral("Dis013.jpg"));
    Image_Search0->loadSkin(QStringLiteral("Dis015.jpg"));
    Image_Search1->loadSkin(QStringLiteral("Dis016.jpg"));
    Image_Search2->loadSkin(QStringLiteral("Search.BMP"));
    Image_ControlBkg->loadSkin(QStringLiteral("Dis017.jpg"));
    Image_MainMenu->loadSkin(QStringLiteral("MenuMain.bmp"));
    Image_EditBorder->loadSkin(QStringLiteral("Dis033.jpg"));
    setLabelSkin(Image_Search, QStringLiteral("Refresh.bmp"));
    setLabelSkin(Image_MySpace, QStringLiteral("MySpace.bmp"));
    showPage(0);
    arrange();
}

void ControlCenter::showPage(int page)
{
    if (page < 0 || page > 2)
        return;
    Image_Page->loadSkin(QStringLiteral("Page%1.bmp").arg(page));
    Page_Control->setCurrentIndex(page);
    currentPage_ = page;
}

void ControlCenter::hoverPage(int hovered)
{
    if (hovered < 0 || hovered == currentPage_) {
        Image_Page->loadSkin(QStringLiteral("Page%1.bmp").arg(currentPage_));
        return;
    }
    Image_Page->loadSkin(QStringLiteral("Page%1%2Hot.bmp").arg(currentPage_).arg(hovered));
}

void ControlCenter::showSweepStatus(const QString& text, bool busy)
{
    sweepStatus_->setText(text);
    sweepStatus_->setToolTip(text);
    sweepStatus_->setVisible(!text.isEmpty());
    sweepBusy_->setVisible(busy);
}

QString ControlCenter::sweepStatusText() const { return sweepStatus_->isHidden() ? QString() : sweepStatus_->text(); }

bool ControlCenter::sweepBusy() const { return !sweepBusy_->isHidden(); }

void ControlCenter::showOwnInfo(const QString& nameAndStatus, const QString& signing, const QString& avatarFile)
{
    Lab_UserNickNameAndState->setText(nameAndStatus);
    Lab_Idiograph->setFullText(signing);
    const QPixmap avatar = QFileInfo::exists(avatarFile) ? QPixmap(avatarFile) : QPixmap();
    if (avatar.isNull())
        Image_UserImg->clear(); // not a picture: the avatar stays empty
    else
        Image_UserImg->setPixmap(avatar);
}

void ControlCenter::openSignatureEditor(const QString& text)
{
    Lab_Idiograph->hide();
    Image_EditBorder->show();
    Ed_Key->setText(text);
    Ed_Key->show();
    Ed_Key->raise();
    Ed_Key->setFocus();
    Ed_Key->selectAll();
}

void ControlCenter::closeSignatureEditor()
{
    if (!Ed_Key->isVisible())
        return;
    Ed_Key->hide(); // first: hiding moves the focus, which must not cancel twice
    Image_EditBorder->hide();
    Lab_Idiograph->show();
}

void ControlCenter::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void ControlCenter::arrange()
{
    const int w = width();
    const int h = height();
    int y = 0;
    Image_InfoCenter->setGeometry(0, y, w, InfoHeight);
    Image_UserImgBorder->move(4, 4);
    Image_UserImg->setGeometry(7, 7, 48, 48);
    Lab_UserNickNameAndState->setGeometry(64, 8, qMax(0, w - 70), 20);
    Lab_Idiograph->setGeometry(64, 36, qMax(0, w - 84), 18);
    Image_EditBorder->setGeometry(62, 34, qMax(0, w - 84) + 4, 22);
    Ed_Key->setGeometry(64, 36, qMax(0, w - 84), 18);
    y += InfoHeight;

    Panel_Search->setGeometry(0, y, w, SearchHeight);
    Image_Search0->move(0, 0);
    const int searchRight = qMax(10, w - Image_Search2->width());
    Image_Search1->setGeometry(10, 0, searchRight - 10, SearchHeight);
    Image_Search2->move(searchRight, 0);
    Ed_SearchKey->setGeometry(Image_Search1->x(), 6, Image_Search1->width(), 18);
    Lab_Search->setGeometry(Image_Search2->geometry());
    y += SearchHeight;

    Panel_PageHearder->setGeometry(0, y, w, PageHeaderHeight);
    Image_Page->setGeometry(0, 0, w, PageHeaderHeight);
    Lab_Page1Button->setGeometry(6, 5, 60, PageHeaderHeight - 5);
    Lab_Page2Button->setGeometry(68, 5, 60, PageHeaderHeight - 5);
    y += PageHeaderHeight;

    const int barTop = qMax(y, h - BottomBarHeight);
    Page_Control->setGeometry(0, y, w, barTop - y);
    Image_ControlBkg->setGeometry(0, barTop, w, BottomBarHeight);
    Image_MainMenu->move(6, 6);
    Lab_MainMenu->setGeometry(6, 6, Image_MainMenu->width(), 37);
    Image_Search->setGeometry(56, 6, 34, 37);
    Image_MySpace->setGeometry(96, 6, 34, 37);
    const int statusLeft = 136;
    sweepStatus_->setGeometry(statusLeft, 4, qMax(0, w - statusLeft - 4), 32);
    sweepBusy_->setGeometry(statusLeft, 38, qMax(0, w - statusLeft - 8), 6);
}

} // namespace telmir
