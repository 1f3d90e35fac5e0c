/*
 * Lays out a chat window's side work area: a white panel with skin borders, a tab bar, and four
 * stacked pages holding the contact card, a scrolling list of transfer panes, and single media and
 * remote panes. Opening a session page through `showSessionPage` can widen the work area.
 * `changeWidth` then widens the bound chat window by the same amount, and for media or remote
 * pages the window's height is raised to SessionMinHeight while the old height is saved. Each
 * remove method deletes its pane, narrows the area back toward the widest remaining session or the
 * card, and returns to the contact page. Every geometry change ends in `arrangePanel`, the single
 * routine that places borders, tab bar, pages and card.
 */
#include "expand_work_form.h"

#include "widgets/click_label.h"
#include "widgets/skin_picture.h"

#include <QFileInfo>
#include <QScrollArea>
#include <QVBoxLayout>

namespace telmir {

namespace {

constexpr int PanelMargin = 12; // the work panel is this much narrower than the work area
constexpr int TitleBoxHeight = 21;
constexpr int TabGap = 2;
constexpr int CardLabelInset = 15;
constexpr int CardLineHeight = 17;
// This dynamic property stores a transfer pane's handle on the pane itself, so the handle can be
// read back from any widget pointer.
const char* const HandleProperty = "telmirPaneHandle";
const QColor infoColor(23, 102, 166);
const QColor noInfoColor(128, 128, 128);

// Empty text shows a grey "无信息" placeholder. Real text is drawn in the info colour and repeated as
// the tooltip, because `arrangeCard` gives every card line a fixed width that can cut the text
// off.
void showCardText(QLabel* label, const QString& text)
{
    const bool empty = text.isEmpty();
    label->setText(empty ? QStringLiteral("无信息") : text);
    label->setToolTip(label->text());
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, empty ? noInfoColor : infoColor);
    label->setPalette(colours);
}

} // namespace

WorkArea::WorkArea(QWidget* parent) : QWidget(parent)
{
    Panel_WorkArea = new QWidget(this);
    Panel_WorkArea->setObjectName(QStringLiteral("Panel_WorkArea"));
    Panel_WorkArea->setAutoFillBackground(true);
    QPalette white = Panel_WorkArea->palette();
    white.setColor(QPalette::Window, Qt::white);
    Panel_WorkArea->setPalette(white);

    Img_BorderTop = new SkinImage(Panel_WorkArea, SkinImage::Fill::Stretch);
    Img_BorderDown = new SkinImage(Panel_WorkArea, SkinImage::Fill::Stretch);
    Img_BorderLeft = new QWidget(Panel_WorkArea);
    Img_BorderRight = new QWidget(Panel_WorkArea);
    for (QWidget* line : {Img_BorderLeft, Img_BorderRight}) {
        line->setAutoFillBackground(true);
        QPalette colour = line->palette();
        colour.setColor(QPalette::Window, QColor(0x8d, 0xb9, 0xe0));
        line->setPalette(colour);
    }
    Lab_Button_ViewUserInfo = new ClickLabel(QStringLiteral("详细信息"), Panel_WorkArea);
    Lab_Button_ViewUserInfo->setStyleSheet(QStringLiteral("color: #1766a6; text-decoration: underline;"));
    Lab_Button_ViewUserInfo->setCursor(Qt::PointingHandCursor);
    Lab_Button_ViewUserInfo->adjustSize();
    connect(Lab_Button_ViewUserInfo, &ClickLabel::clicked, this, &WorkArea::viewUserInfoClicked);

    // The order here matters. The tabs create Panel_TitleBox, and the pages must exist before
    // `buildCard`. `buildCard` parents the card to Panel_Page[pgContact] and already runs
    // `arrangePanel`, which places the title box and every page.
    buildTabs();
    for (int page = 0; page < 4; ++page) {
        Panel_Page[page] = new QWidget(Panel_WorkArea);
        Panel_Page[page]->hide();
    }
    buildCard();
    sbTransfersBox = new QScrollArea(Panel_Page[pgTransfers]);
    sbTransfersBox->setFrameShape(QFrame::NoFrame);
    sbTransfersBox->setWidgetResizable(true);
    auto* transfers = new QWidget;
    transfersLayout_ = new QVBoxLayout(transfers);
    transfersLayout_->setContentsMargins(0, 0, 0, 0);
    transfersLayout_->setSpacing(1); // each pane one pixel below the one before
    // A trailing stretch keeps the panes packed at the top of the scroll area. `addTransferPane`
    // inserts each pane just before this stretch.
    transfersLayout_->addStretch(1);
    sbTransfersBox->setWidget(transfers);
    // Each session page gets a zero-margin vertical layout, because `setMediaPane` and
    // `setRemotePane` add their pane through `layout()`. The contact page has no layout;
    // `arrangeCard` places its labels by hand.
    for (int page = pgTransfers; page <= pgRemote; ++page) {
        auto* fill = new QVBoxLayout(Panel_Page[page]);
        fill->setContentsMargins(0, 0, 0, 0);
        if (page == pgTransfers)
            fill->addWidget(sbTransfersBox);
    }

    loadBorders(false);
    // The area starts at 166 pixels wide. `backToCard` later settles it at 160 once a session page
    // has closed.
    setFixedWidth(InitialWidth);
    showContactPage();
}

WorkArea::~WorkArea()
{
    // Each pane's destruction ends its session: transfers last to first, then the others.
    while (!transferPanes_.isEmpty())
        delete transferPanes_.takeLast();
    delete mediaPane_;
    mediaPane_ = nullptr;
    delete remotePane_;
    remotePane_ = nullptr;
}

void WorkArea::buildTabs()
{
    Panel_TitleBox = new QWidget(Panel_WorkArea);
    Panel_TitleBox->hide();
    static const char* const Captions[4] = {"联系人", "文件传输", "语音视频", "远程协助"};
    for (int tab = 0; tab < 4; ++tab) {
        // Each tab is a 64 × 21 clickable picture with its caption laid over it. The caption
        // ignores the mouse, so clicks reach the ClickLabel beneath it.
        Image_PageTitle[tab] = new ClickLabel(Panel_TitleBox);
        Image_PageTitle[tab]->setFixedSize(64, TitleBoxHeight);
        Image_PageTitle[tab]->setScaledContents(true);
        Image_PageTitle[tab]->hide();
        Lab_PageTitle[tab] = new QLabel(QString::fromUtf8(Captions[tab]), Image_PageTitle[tab]);
        Lab_PageTitle[tab]->setAlignment(Qt::AlignCenter);
        Lab_PageTitle[tab]->setAttribute(Qt::WA_TransparentForMouseEvents);
        Lab_PageTitle[tab]->setStyleSheet(QStringLiteral("color: white;"));
        connect(Image_PageTitle[tab], &ClickLabel::clicked, this, [this, tab] {
            switch (tab) {
            case pgContact:
                showContactPage();
                break;
            case pgTransfers:
                showTransfersPage();
                break;
            case pgMedia:
                showMediaPage();
                break;
            // Only pgRemote is left for the default branch, because the loop runs through tabs
            // 0–3.
            default:
                showRemotePage();
                break;
            }
        });
    }
}

void WorkArea::buildCard()
{
    QWidget* card = Panel_Page[pgContact];
    Img_UserImage = new QLabel(card);
    Img_UserImage->setScaledContents(true);
    Lab_UserName = new QLabel(card);
    QFont bold = Lab_UserName->font();
    bold.setBold(true);
    Lab_UserName->setFont(bold);
    Lab_MobileTelephone = new QLabel(card);
    Lab_Telephone = new QLabel(card);
    Lab_NetInfo = new QLabel(card);
    showContactCard(QString(), QString(), QString(), QString(), QString());
}

void WorkArea::bindChatWindow(QWidget* chatWindow) { chatWindow_ = chatWindow; }

void WorkArea::showContactCard(const QString& name, const QString& mobile, const QString& avatarFile,
                               const QString& net, const QString& telephone)
{
    Lab_UserName->setText(name);
    Lab_UserName->setToolTip(name);
    showCardText(Lab_MobileTelephone, mobile);
    showCardText(Lab_Telephone, telephone);
    showCardText(Lab_NetInfo, net);

    // The skin's default user picture is used when no avatar file is given or the file does not
    // exist.
    const QString file = !avatarFile.isEmpty() && QFileInfo::exists(avatarFile)
        ? avatarFile
        : skinFile(QStringLiteral("DefUser.jpg"));
    const QPixmap avatar(file);
    Img_UserImage->setPixmap(avatar);
    // Natural size, but a side above 106 is cut to 106 (the picture is stretched into that box).
    Img_UserImage->resize(qMin(avatar.width(), AvatarBox), qMin(avatar.height(), AvatarBox));
    arrangePanel();
}

// A pane that was never added has no property. Its QVariant converts to 0, the same value as a
// null pane.
quint64 WorkArea::paneHandle(const QWidget* pane) { return pane ? pane->property(HandleProperty).toULongLong() : 0; }

void WorkArea::addTransferPane(QWidget* pane)
{
    // The counter is static and shared by every work area, so handles keep increasing across all
    // chat windows and are never reused.
    static quint64 lastHandle = 0;
    if (!pane || transferPanes_.contains(pane))
        return;
    // A pane that already carries a handle keeps it. Only a pane with no handle gets a new one.
    if (paneHandle(pane) == 0)
        pane->setProperty(HandleProperty, ++lastHandle);
    transfersLayout_->insertWidget(transfersLayout_->count() - 1, pane); // below the last pane
    transferPanes_.append(pane);
    // If a pane is deleted elsewhere, it drops out of the list, so `transferPanes_` never keeps a
    // dangling pointer. Adding a pane does not bring its page to the front; `showTransfersPage`
    // does that.
    connect(pane, &QObject::destroyed, this, [this, pane] { transferPanes_.removeAll(pane); });
    emit panesChanged();
}

void WorkArea::setMediaPane(QWidget* pane)
{
    if (!pane || pane == mediaPane_)
        return;
    delete mediaPane_; // at most one
    mediaPane_ = pane;
    Panel_Page[pgMedia]->layout()->addWidget(pane);
    connect(pane, &QObject::destroyed, this, [this, pane] {
        // The check compares against the current pane, so the destruction of a pane that is no
        // longer current leaves the current one in place.
        if (mediaPane_ == pane)
            mediaPane_ = nullptr;
    });
    emit panesChanged();
}

void WorkArea::setRemotePane(QWidget* pane)
{
    if (!pane || pane == remotePane_)
        return;
    delete remotePane_;
    remotePane_ = pane;
    Panel_Page[pgRemote]->layout()->addWidget(pane);
    connect(pane, &QObject::destroyed, this, [this, pane] {
        if (remotePane_ == pane)
            remotePane_ = nullptr;
    });
    emit panesChanged();
}

// A tab stays visible from the first opening of its page until the page is closed, and
// `showSessionPage` uses this to detect a first opening.
bool WorkArea::tabVisible(Page page) const { return !Image_PageTitle[page]->isHidden(); }

void WorkArea::showOnlyPage(Page page)
{
    for (int index = 0; index < 4; ++index)
        Panel_Page[index]->setVisible(index == page);
    currentPage_ = page;
}

void WorkArea::showContactPage()
{
    showOnlyPage(pgContact);
    Image_PageTitle[pgContact]->show();
    arrangeTabs();
    markActiveTab(pgContact);
    arrangePanel();
}

void WorkArea::showTransfersPage() { showSessionPage(pgTransfers, TransfersWidth); }
void WorkArea::showMediaPage() { showSessionPage(pgMedia, MediaWidth); }
void WorkArea::showRemotePage() { showSessionPage(pgRemote, RemoteWidth); }

void WorkArea::showSessionPage(Page page, int width)
{
    // A hidden work area is shown, and size limits are re-announced, even when the requested page
    // is already in front.
    if (isHidden()) {
        show();
        emit panesChanged();
    }
    if (currentPage_ == page)
        return;
    // Painting is held off while pages, tabs, borders and widths change, so the intermediate
    // layouts never reach the screen.
    setUpdatesEnabled(false);
    const bool firstOpening = !tabVisible(page);
    Panel_TitleBox->show();
    showOnlyPage(page);
    Image_PageTitle[page]->show();
    if (firstOpening) {
        if (page != pgTransfers) {
            loadBorders(true);
            // Media and remote sessions need a taller window. A 400-pixel window is raised to 510
            // and 400 is kept in savedHeight_ for `restoreSavedHeight`.
            if (chatWindow_ && chatWindow_->height() < SessionMinHeight) {
                savedHeight_ = chatWindow_->height();
                chatWindow_->resize(chatWindow_->width(), SessionMinHeight);
            }
        }
        // The width only grows here. With transfers open at 280, opening media widens the area to
        // 350 and the chat window by 70. Opening transfers while already at 350 changes nothing.
        if (this->width() < width)
            changeWidth(width);
    }
    arrangeTabs();
    markActiveTab(page);
    arrangePanel();
    setUpdatesEnabled(true);
}

void WorkArea::removeTransferPane(quint64 handle)
{
    // The search runs from the newest pane back. A zero handle matches nothing, but the empty-list
    // check and the signal still run.
    if (handle != 0) {
        for (qsizetype index = transferPanes_.size() - 1; index >= 0; --index) {
            if (paneHandle(transferPanes_[index]) == handle) {
                delete transferPanes_.takeAt(index);
                break;
            }
        }
    }
    if (transferPanes_.isEmpty())
        closeTransfersPage();
    emit panesChanged();
}

void WorkArea::closeTransfersPage()
{
    Panel_Page[pgTransfers]->hide();
    Image_PageTitle[pgTransfers]->hide();
    // The area returns to the card width only when no media or remote pane remains. Otherwise
    // their page keeps the wider area.
    if (!hasMediaPane() && !hasRemotePane() && width() != BaseWidth)
        backToCard();
    restoreSavedHeight();
    showContactPage();
}

void WorkArea::removeMediaPane()
{
    delete mediaPane_;
    mediaPane_ = nullptr;
    loadBorders(false);
    Panel_Page[pgMedia]->hide();
    Image_PageTitle[pgMedia]->hide();
    // The area narrows to the widest remaining session and never widens. With a remote pane left,
    // 350 becomes 300 and the chat window shrinks by 50. With only transfers left it becomes 280;
    // with nothing left it falls back to the card.
    if (hasRemotePane()) {
        if (width() > RemoteWidth)
            changeWidth(RemoteWidth);
    } else if (hasTransferPanes()) {
        if (width() > TransfersWidth)
            changeWidth(TransfersWidth);
    } else {
        backToCard();
    }
    restoreSavedHeight();
    showContactPage();
    emit panesChanged();
}

void WorkArea::removeRemotePane()
{
    delete remotePane_;
    remotePane_ = nullptr;
    loadBorders(false);
    Panel_Page[pgRemote]->hide();
    Image_PageTitle[pgRemote]->hide();
    if (hasMediaPane()) {
        // the audio/video page keeps the width
    } else if (hasTransferPanes()) {
        if (width() > TransfersWidth)
            changeWidth(TransfersWidth);
    } else {
        backToCard();
    }
    showContactPage();
    emit panesChanged();
}

void WorkArea::backToCard()
{
    // Going through `changeWidth` makes the chat window shrink along with the area. Hiding the
    // title box makes the next `arrangePanel` start the pages right under the top border.
    if (width() != BaseWidth)
        changeWidth(BaseWidth);
    Panel_TitleBox->hide();
}

void WorkArea::restoreSavedHeight()
{
    // The height is restored only while the window is still at least 510 high. Saved 400 with the
    // window at 520 gives 400 and clears savedHeight_. A zero savedHeight_ does nothing.
    if (savedHeight_ > 0 && chatWindow_ && chatWindow_->height() >= SessionMinHeight) {
        chatWindow_->resize(chatWindow_->width(), savedHeight_);
        savedHeight_ = 0;
    }
}

void WorkArea::changeWidth(int width)
{
    // Going from 160 to 280 gives a delta of 120, and the bound chat window grows by the same 120
    // pixels. When no window is bound, only the area itself changes.
    const int delta = width - this->width();
    if (delta == 0)
        return;
    setFixedWidth(width);
    if (chatWindow_)
        chatWindow_->resize(chatWindow_->width() + delta, chatWindow_->height());
    arrangePanel();
}

void WorkArea::arrangeTabs()
{
    int x = 0;
    for (int tab = 0; tab < 4; ++tab) {
        // Hidden tabs are skipped, so the visible tabs sit side by side with no gaps. With contact
        // and media visible, media starts at x = 66.
        if (!tabVisible(Page(tab)))
            continue;
        Image_PageTitle[tab]->move(x, 0);
        Lab_PageTitle[tab]->setGeometry(Image_PageTitle[tab]->rect()); // centred on its picture
        x += Image_PageTitle[tab]->width() + TabGap;
    }
}

void WorkArea::markActiveTab(Page page)
{
    for (int tab = 0; tab < 4; ++tab) {
        const QPixmap picture = loadSkinPixmap(tab == page ? QStringLiteral("TabSheet.bmp")
                                                           : QStringLiteral("TabSheetNA.bmp"));
        // A skin picture that fails to load leaves the tab's previous picture in place.
        if (!picture.isNull())
            Image_PageTitle[tab]->setPixmap(picture);
    }
}

void WorkArea::loadBorders(bool session)
{
    Img_BorderTop->loadSkin(session ? QStringLiteral("Dis044.jpg") : QStringLiteral("Dis043.jpg"));
    Img_BorderDown->loadSkin(session ? QStringLiteral("Dis041.jpg") : QStringLiteral("Dis042.jpg"));
    // The border heights come from the loaded pixmaps, so the panel has to be laid out again after
    // a skin change.
    arrangePanel();
}

void WorkArea::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrangePanel();
}

void WorkArea::arrangePanel()
{
    // Without any session, the panel is only the 220-pixel card. Otherwise it fills the area's
    // height. At width 160 the panel is 148 wide and starts at x = 9.
    const bool fullHeight = hasTransferPanes() || tabVisible(pgMedia) || tabVisible(pgRemote);
    const int panelWidth = qMax(0, width() - PanelMargin);
    const int panelHeight = fullHeight ? height() : CardHeight;
    Panel_WorkArea->setGeometry(PanelLeft, 0, panelWidth, panelHeight);

    // If a border picture is missing, default heights of 8 pixels (top) and 26 pixels (bottom)
    // keep the side lines and the pages placed.
    const int topHeight = Img_BorderTop->pixmap().isNull() ? 8 : Img_BorderTop->pixmap().height();
    const int downHeight = Img_BorderDown->pixmap().isNull() ? 26 : Img_BorderDown->pixmap().height();
    Img_BorderTop->setGeometry(0, 0, panelWidth, topHeight);
    Img_BorderDown->setGeometry(0, panelHeight - downHeight, panelWidth, downHeight);
    Img_BorderLeft->setGeometry(0, topHeight, 1, panelHeight - topHeight - downHeight);
    Img_BorderRight->setGeometry(panelWidth - 1, topHeight, 1, panelHeight - topHeight - downHeight);
    // The details link is right-aligned, 3 pixels from the edge, and centred vertically inside the
    // bottom border. Raising it keeps it above the pages that overlap that area.
    Lab_Button_ViewUserInfo->move(panelWidth - Lab_Button_ViewUserInfo->width() - 3,
                                  panelHeight - downHeight + (downHeight - Lab_Button_ViewUserInfo->height()) / 2);
    Lab_Button_ViewUserInfo->raise();

    int pageTop = topHeight;
    if (!Panel_TitleBox->isHidden()) {
        Panel_TitleBox->setGeometry(1, topHeight, panelWidth - 2, TitleBoxHeight);
        pageTop += TitleBoxHeight;
    }
    // All four pages get the same rectangle, inset one pixel inside the side lines. Only the page
    // left visible by `showOnlyPage` is seen.
    for (QWidget* page : Panel_Page)
        page->setGeometry(1, pageTop, panelWidth - 2, qMax(0, panelHeight - pageTop - downHeight));
    arrangeCard();
}

void WorkArea::arrangeCard()
{
    const int cardWidth = Panel_WorkArea->width();
    // The avatar is centred horizontally, 8 pixels from the top. The four text lines follow 6
    // pixels below it, each 17 pixels high. A 106-high avatar puts the lines at y = 120, 137, 154
    // and 171, each indented 15 pixels with width cardWidth − 30.
    Img_UserImage->move((Panel_Page[pgContact]->width() - Img_UserImage->width()) / 2, 8);
    int y = Img_UserImage->y() + Img_UserImage->height() + 6;
    for (QLabel* line : {Lab_UserName, Lab_MobileTelephone, Lab_Telephone, Lab_NetInfo}) {
        line->setGeometry(CardLabelInset, y, qMax(0, cardWidth - 30), CardLineHeight);
        y += CardLineHeight;
    }
}

} // namespace telmir
