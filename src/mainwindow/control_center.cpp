/*
 * Builds the main window's content from skin pictures and click labels, stacked top to bottom:
 * own-info strip, search bar, page header, the page stack and the bottom bar, all placed in fixed
 * pixels by arrange on every resize. The labels' hover and click signals swap skin pictures or
 * switch pages, while the commands behind them reach the owner through the accessors and
 * signatureAccepted. While it is open, the signature editor, a SignatureEdit over a framed
 * picture, takes the place of the eliding signature label; accepting and cancelling both end in
 * closeSignatureEditor. currentPage_ is shared by showPage and hoverPage to pick the header
 * picture.
 */
#include "control_center.h"

#include "widgets/plain_text.h"

#include <QFileInfo>
#include <QKeyEvent>

namespace telmir {

void SignatureEdit::keyPressEvent(QKeyEvent* event)
{
    // Both the main and the keypad Enter key accept, and the key is consumed rather than passed on
    // to QLineEdit.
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
    // Losing focus while still shown counts as cancelling; once the editor has been hidden, the
    // focus loss that follows finds it invisible and emits nothing.
    QLineEdit::focusOutEvent(event);
    if (isVisible())
        emit cancelled();
}

namespace {

// setMaxLength limits the typed signature to this many characters.
constexpr int SignatureLimit = 64; // the width of the signature in the contact record

ClickLabel* hotLabel(QWidget* parent, const QString& hint)
{
    // A label with a tooltip and a pointing-hand cursor; the caller gives it its picture or text.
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

    infoBackground_ = new SkinImage(this, SkinImage::Fill::ExtendRight);
    avatarFrame_ = new SkinImage(infoBackground_);
    avatar_ = hotLabel(infoBackground_, QString());
    // The avatar picture is scaled to the 48 by 48 box that arrange gives it.
    avatar_->setScaledContents(true);
    nameAndStatus_ = hotLabel(infoBackground_, QString());
    makePlainText(nameAndStatus_);
    nameAndStatus_->setStyleSheet(QStringLiteral("font-weight: bold;"));
    signature_ = new telmir::ElidingLabel(infoBackground_);
    signature_->setToolTip(QStringLiteral("双击修改个性签名"));
    signature_->setCursor(Qt::PointingHandCursor);
    signature_->setStyleSheet(QStringLiteral("color: #3a5f83;"));
    signatureEditFrame_ = new SkinImage(infoBackground_, SkinImage::Fill::Stretch);
    signatureEdit_ = new SignatureEdit(infoBackground_);
    signatureEdit_->setFrame(false);
    signatureEdit_->setMaxLength(SignatureLimit);
    // The editor and its frame stay hidden until openSignatureEditor shows them.
    signatureEditFrame_->hide();
    signatureEdit_->hide();

    searchBar_ = new QWidget(this);
    searchBarLeft_ = new SkinImage(searchBar_);
    searchBarMiddle_ = new SkinImage(searchBar_, SkinImage::Fill::Tile);
    searchBarRight_ = new SkinImage(searchBar_);
    searchEdit_ = new SearchEdit(searchBar_);
    // A transparent base lets the skin picture behind the field show through.
    QPalette clear = searchEdit_->palette(); // the field is drawn by the skin
    clear.setColor(QPalette::Base, Qt::transparent);
    searchEdit_->setPalette(clear);
    searchEdit_->setFocusPolicy(Qt::ClickFocus); // the placeholder stays until the user clicks in
    searchButton_ = hotLabel(searchBar_, QStringLiteral("点击搜索"));

    pageHeader_ = new QWidget(this);
    pageHeaderPicture_ = new SkinImage(pageHeader_, SkinImage::Fill::ExtendRight);
    contactsPageButton_ = hotLabel(pageHeader_, QStringLiteral("联系人"));
    recentPageButton_ = hotLabel(pageHeader_, QStringLiteral("最近联系人"));

    pages_ = new QStackedWidget(this);
    // The tree and the list get no parent here; addWidget reparents them to the stack. Page
    // numbers follow the order added: 0 tree, 1 recent list, 2 empty sheet, which is the range
    // showPage accepts.
    contactTree_ = new ContactTree(contacts);
    recentList_ = new RecentList(recent);
    emptyPage_ = new QWidget;
    pages_->addWidget(contactTree_);
    pages_->addWidget(recentList_);
    pages_->addWidget(emptyPage_);
    // Focus given to the control center goes on to the contact tree.
    setFocusProxy(contactTree_);

    bottomBar_ = new SkinImage(this, SkinImage::Fill::ExtendRight);
    mainMenuPicture_ = new SkinImage(bottomBar_);
    mainMenuButton_ = hotLabel(bottomBar_, QStringLiteral("点击打开主菜单"));
    findContactsButton_ = hotLabel(bottomBar_, QStringLiteral("点击刷新联系人"));
    ownSpaceButton_ = new ClickLabel(bottomBar_);
    ownSpaceButton_->setToolTip(QStringLiteral("功能未开发"));
    sweepStatus_ = new QLabel(bottomBar_);
    sweepStatus_->setWordWrap(true);
    sweepStatus_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    sweepStatus_->setStyleSheet(QStringLiteral("color: #3a5f83;"));
    sweepBusy_ = new QProgressBar(bottomBar_);
    sweepBusy_->setRange(0, 0); // no end known: the bar only shows that work goes on
    sweepBusy_->setTextVisible(false);
    sweepStatus_->hide();
    sweepBusy_->hide();

    // Hover pictures.
    connect(searchButton_, &ClickLabel::entered, this,
            [this] { searchBarRight_->loadSkin(QStringLiteral("SearchHot.BMP")); });
    connect(searchButton_, &ClickLabel::left, this,
            [this] { searchBarRight_->loadSkin(QStringLiteral("Search.BMP")); });
    connect(mainMenuButton_, &ClickLabel::entered, this,
            [this] { mainMenuPicture_->loadSkin(QStringLiteral("MenuMainHot.bmp")); });
    connect(mainMenuButton_, &ClickLabel::left, this,
            [this] { mainMenuPicture_->loadSkin(QStringLiteral("MenuMain.bmp")); });
    connect(findContactsButton_, &ClickLabel::entered, this,
            [this] { setLabelSkin(findContactsButton_, QStringLiteral("RefreshHot.bmp")); });
    connect(findContactsButton_, &ClickLabel::left, this,
            [this] { setLabelSkin(findContactsButton_, QStringLiteral("Refresh.bmp")); });
    connect(contactsPageButton_, &ClickLabel::entered, this, [this] { hoverPage(0); });
    connect(recentPageButton_, &ClickLabel::entered, this, [this] { hoverPage(1); });
    // Leaving either page button brings back the current page's plain header.
    for (ClickLabel* button : {contactsPageButton_, recentPageButton_})
        connect(button, &ClickLabel::left, this, [this] { hoverPage(-1); });
    connect(contactsPageButton_, &ClickLabel::clicked, this, [this] { showPage(0); });
    connect(recentPageButton_, &ClickLabel::clicked, this, [this] { showPage(1); });

    // The editor is closed first in any case; an empty text only closes it, keeps the old
    // signature and emits nothing.
    connect(signatureEdit_, &SignatureEdit::accepted, this, [this](const QString& text) {
        closeSignatureEditor();
        if (!text.isEmpty()) {
            signature_->setFullText(text);
            emit signatureAccepted(text);
        }
    });
    connect(signatureEdit_, &SignatureEdit::cancelled, this, &ControlCenter::closeSignatureEditor);

    // loadSkin also brings page 0 to the front and lays out every widget.
    loadSkin();
}

void ControlCenter::loadSkin()
{
    infoBackground_->loadSkin(QStringLiteral("Dis012.jpg"));
    avatarFrame_->loadSkin(QStringLiteral("Dis013.jpg"));
    searchBarLeft_->loadSkin(QStringLiteral("Dis015.jpg"));
    searchBarMiddle_->loadSkin(QStringLiteral("Dis016.jpg"));
    searchBarRight_->loadSkin(QStringLiteral("Search.BMP"));
    bottomBar_->loadSkin(QStringLiteral("Dis017.jpg"));
    mainMenuPicture_->loadSkin(QStringLiteral("MenuMain.bmp"));
    signatureEditFrame_->loadSkin(QStringLiteral("Dis033.jpg"));
    setLabelSkin(findContactsButton_, QStringLiteral("Refresh.bmp"));
    setLabelSkin(ownSpaceButton_, QStringLiteral("MySpace.bmp"));
    showPage(0);
    arrange();
}

void ControlCenter::showPage(int page)
{
    // Values outside 0 to 2 leave both the page and the header unchanged.
    if (page < 0 || page > 2)
        return;
    // The header picture follows the page number, e.g. page 1 loads "Page1.bmp".
    pageHeaderPicture_->loadSkin(QStringLiteral("Page%1.bmp").arg(page));
    pages_->setCurrentIndex(page);
    currentPage_ = page;
}

void ControlCenter::hoverPage(int hovered)
{
    // Leaving a button (-1), or hovering the current page's own button, shows the current page's
    // plain header.
    if (hovered < 0 || hovered == currentPage_) {
        pageHeaderPicture_->loadSkin(QStringLiteral("Page%1.bmp").arg(currentPage_));
        return;
    }
    // Otherwise the name carries the current page, then the hovered one: hovering the recent
    // button (1) while the contacts page (0) is current loads "Page01Hot.bmp".
    pageHeaderPicture_->loadSkin(QStringLiteral("Page%1%2Hot.bmp").arg(currentPage_).arg(hovered));
}

void ControlCenter::showSweepStatus(const QString& text, bool busy)
{
    sweepStatus_->setText(text);
    sweepStatus_->setToolTip(text);
    sweepStatus_->setVisible(!text.isEmpty());
    sweepBusy_->setVisible(busy);
}

// isHidden, not isVisible, so the state set by showSweepStatus reads back the same even while the
// window itself is not shown.
QString ControlCenter::sweepStatusText() const { return sweepStatus_->isHidden() ? QString() : sweepStatus_->text(); }

// Like sweepStatusText, this reads the explicit hidden flag, so it holds while the window is not
// shown.
bool ControlCenter::sweepBusy() const { return !sweepBusy_->isHidden(); }

void ControlCenter::showOwnInfo(const QString& nameAndStatus, const QString& signing, const QString& avatarFile)
{
    nameAndStatus_->setText(nameAndStatus);
    signature_->setFullText(signing);
    // A missing file, or one QPixmap cannot read, gives a null pixmap.
    const QPixmap avatar = QFileInfo::exists(avatarFile) ? QPixmap(avatarFile) : QPixmap();
    if (avatar.isNull())
        avatar_->clear(); // not a picture: the avatar stays empty
    else
        avatar_->setPixmap(avatar);
}

void ControlCenter::openSignatureEditor(const QString& text)
{
    signature_->hide();
    signatureEditFrame_->show();
    signatureEdit_->setText(text);
    signatureEdit_->show();
    signatureEdit_->raise();
    signatureEdit_->setFocus();
    signatureEdit_->selectAll();
}

void ControlCenter::closeSignatureEditor()
{
    // A second call returns here, so an accept followed by the focus loss it causes closes the
    // editor only once.
    if (!signatureEdit_->isVisible())
        return;
    signatureEdit_->hide(); // first: hiding moves the focus, which must not cancel twice
    signatureEditFrame_->hide();
    signature_->show();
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
    // Rows are stacked from the top: info strip 61, search bar 30, page header 33; the pages take
    // what is left above the 49-pixel bottom bar.
    int y = 0;
    infoBackground_->setGeometry(0, y, w, InfoHeight);
    avatarFrame_->move(4, 4);
    avatar_->setGeometry(7, 7, 48, 48);
    nameAndStatus_->setGeometry(64, 8, qMax(0, w - 70), 20);
    signature_->setGeometry(64, 36, qMax(0, w - 84), 18);
    // The frame is the editor's box grown by 2 pixels on every side: the editor sits at 64,36 and
    // is 18 high, the frame at 62,34 and 22 high, and 4 wider.
    signatureEditFrame_->setGeometry(62, 34, qMax(0, w - 84) + 4, 22);
    signatureEdit_->setGeometry(64, 36, qMax(0, w - 84), 18);
    y += InfoHeight;

    searchBar_->setGeometry(0, y, w, SearchHeight);
    searchBarLeft_->move(0, 0);
    // The right picture keeps its own width at the right edge and the middle tile fills from x 10
    // up to it; qMax keeps that edge at 10 or more, e.g. a width of 200 with a 40-pixel right
    // picture gives 160 and a middle 150 wide.
    const int searchRight = qMax(10, w - searchBarRight_->width());
    searchBarMiddle_->setGeometry(10, 0, searchRight - 10, SearchHeight);
    searchBarRight_->move(searchRight, 0);
    searchEdit_->setGeometry(searchBarMiddle_->x(), 6, searchBarMiddle_->width(), 18);
    // The search button covers the right picture exactly, so hovering it swaps that very picture.
    searchButton_->setGeometry(searchBarRight_->geometry());
    y += SearchHeight;

    pageHeader_->setGeometry(0, y, w, PageHeaderHeight);
    pageHeaderPicture_->setGeometry(0, 0, w, PageHeaderHeight);
    contactsPageButton_->setGeometry(6, 5, 60, PageHeaderHeight - 5);
    recentPageButton_->setGeometry(68, 5, 60, PageHeaderHeight - 5);
    y += PageHeaderHeight;

    // When the widget is too short for all the bars, barTop stays at y and the pages get zero
    // height, e.g. height 150: y is 124, 150 - 49 is 101, so barTop is 124.
    const int barTop = qMax(y, h - BottomBarHeight);
    pages_->setGeometry(0, y, w, barTop - y);
    bottomBar_->setGeometry(0, barTop, w, BottomBarHeight);
    mainMenuPicture_->move(6, 6);
    mainMenuButton_->setGeometry(6, 6, mainMenuPicture_->width(), 37);
    findContactsButton_->setGeometry(56, 6, 34, 37);
    ownSpaceButton_->setGeometry(96, 6, 34, 37);
    const int statusLeft = 136;
    sweepStatus_->setGeometry(statusLeft, 4, qMax(0, w - statusLeft - 4), 32);
    // The busy bar sits under the status text, in the same column starting at x 136.
    sweepBusy_->setGeometry(statusLeft, 38, qMax(0, w - statusLeft - 8), 6);
}

} // namespace telmir
