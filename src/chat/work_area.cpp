/*
 * Builds and lays out the chat window's side panel: a white content widget with skin borders, a
 * contact card page, and three session pages for file transfers, audio/video and remote
 * assistance. showOnlyPage keeps exactly one page visible, and a strip of picture tabs appears
 * once a session page has been opened. Session panes handed in are owned here and deleted when
 * removed or when the area is destroyed. changeWidth resizes the bound chat window by the same
 * amount as the area, opening audio/video or remote raises the window's height for
 * restoreSavedHeight to undo, and arrangePanel positions every child by hand after each change and
 * resize.
 */
#include "work_area.h"

#include "widgets/click_label.h"
#include "widgets/plain_text.h"
#include "widgets/skin_image.h"

#include <QFileInfo>
#include <QScrollArea>
#include <QVBoxLayout>

namespace telmir {

namespace {

constexpr int PanelMargin = 12; // the work panel is this much narrower than the work area
// This is the height of the tab strip and of each tab picture.
constexpr int TitleBoxHeight = 21;
constexpr int TabGap = 2;
// The card's text lines start this far from the left, and their width of content width minus 30
// leaves the same margin on the right.
constexpr int CardLabelInset = 15;
constexpr int CardLineHeight = 17;
// A dynamic property on each transfer pane that holds its handle; paneHandle reads it.
const char* const HandleProperty = "telmirPaneHandle";
// The text colour of a card line that has content; noInfoColor greys out the "无信息" placeholder.
const QColor infoColor(23, 102, 166);
const QColor noInfoColor(128, 128, 128);

void showCardText(QLabel* label, const QString& text)
{
    // An empty value shows "无信息" in grey, and anything else shows in blue. The tooltip is built
    // from the shown text, so the placeholder gets a tooltip too.
    const bool empty = text.isEmpty();
    makePlainText(label);
    label->setText(empty ? QStringLiteral("无信息") : text);
    label->setToolTip(plainToolTip(label->text()));
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, empty ? noInfoColor : infoColor);
    label->setPalette(colours);
}

} // namespace

WorkArea::WorkArea(QWidget* parent) : QWidget(parent)
{
    content_ = new QWidget(this);
    content_->setObjectName(QStringLiteral("content"));
    content_->setAutoFillBackground(true);
    QPalette white = content_->palette();
    white.setColor(QPalette::Window, Qt::white);
    content_->setPalette(white);

    borderTop_ = new SkinImage(content_, SkinImage::Fill::Stretch);
    borderBottom_ = new SkinImage(content_, SkinImage::Fill::Stretch);
    borderLeft_ = new QWidget(content_);
    borderRight_ = new QWidget(content_);
    // The side borders are one-pixel lines in a fixed blue rather than skin pictures.
    for (QWidget* line : {borderLeft_, borderRight_}) {
        line->setAutoFillBackground(true);
        QPalette colour = line->palette();
        colour.setColor(QPalette::Window, QColor(0x8d, 0xb9, 0xe0));
        line->setPalette(colour);
    }
    viewUserInfoButton_ = new ClickLabel(QStringLiteral("详细信息"), content_);
    viewUserInfoButton_->setStyleSheet(QStringLiteral("color: #1766a6; text-decoration: underline;"));
    viewUserInfoButton_->setCursor(Qt::PointingHandCursor);
    viewUserInfoButton_->adjustSize();
    connect(viewUserInfoButton_, &ClickLabel::clicked, this, &WorkArea::viewUserInfoClicked);

    buildTabs();
    // Every page panel starts hidden until showOnlyPage reveals one. buildCard needs the contact
    // panel, so it must run after this loop.
    for (int page = 0; page < 4; ++page) {
        pagePanels_[page] = new QWidget(content_);
        pagePanels_[page]->hide();
    }
    buildCard();
    transfersBox_ = new QScrollArea(pagePanels_[pgTransfers]);
    transfersBox_->setFrameShape(QFrame::NoFrame);
    transfersBox_->setWidgetResizable(true);
    auto* transfers = new QWidget;
    transfersLayout_ = new QVBoxLayout(transfers);
    transfersLayout_->setContentsMargins(0, 0, 0, 0);
    transfersLayout_->setSpacing(1); // each pane one pixel below the one before
    // The trailing stretch keeps the panes packed at the top, and addTransferPane inserts each new
    // pane before it.
    transfersLayout_->addStretch(1);
    transfersBox_->setWidget(transfers);
    // Each page from pgTransfers through pgRemote gets a zero-margin layout, which setMediaPane
    // and setRemotePane add their pane to. The contact page has no layout; arrangeCard places the
    // card by hand.
    for (int page = pgTransfers; page <= pgRemote; ++page) {
        auto* fill = new QVBoxLayout(pagePanels_[page]);
        fill->setContentsMargins(0, 0, 0, 0);
        if (page == pgTransfers)
            fill->addWidget(transfersBox_);
    }

    loadBorders(false);
    setFixedWidth(InitialWidth);
    // The area starts on the card, with the tab strip hidden.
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
    tabStrip_ = new QWidget(content_);
    tabStrip_->hide();
    static const char* const Captions[4] = {"联系人", "文件传输", "语音视频", "远程协助"};
    for (int tab = 0; tab < 4; ++tab) {
        tabPictures_[tab] = new ClickLabel(tabStrip_);
        tabPictures_[tab]->setFixedSize(64, TitleBoxHeight);
        // Scaled contents stretch the tab's skin picture to the 64x21 box.
        tabPictures_[tab]->setScaledContents(true);
        // Each tab stays hidden until its page is first opened, and tabVisible reads exactly this.
        tabPictures_[tab]->hide();
        tabLabels_[tab] = new QLabel(QString::fromUtf8(Captions[tab]), tabPictures_[tab]);
        tabLabels_[tab]->setAlignment(Qt::AlignCenter);
        // The caption ignores the mouse, so clicks pass through to the ClickLabel beneath it.
        tabLabels_[tab]->setAttribute(Qt::WA_TransparentForMouseEvents);
        tabLabels_[tab]->setStyleSheet(QStringLiteral("color: white;"));
        connect(tabPictures_[tab], &ClickLabel::clicked, this, [this, tab] {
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
            // Any tab index not matched above opens the remote page.
            default:
                showRemotePage();
                break;
            }
        });
    }
}

void WorkArea::buildCard()
{
    QWidget* card = pagePanels_[pgContact];
    cardAvatar_ = new QLabel(card);
    cardAvatar_->setScaledContents(true);
    cardName_ = new QLabel(card);
    makePlainText(cardName_);
    QFont bold = cardName_->font();
    bold.setBold(true);
    cardName_->setFont(bold);
    cardMobile_ = new QLabel(card);
    cardTelephone_ = new QLabel(card);
    cardNetInfo_ = new QLabel(card);
    // With empty values every line shows "无信息" and the avatar falls back to the default picture.
    showContactCard(QString(), QString(), QString(), QString(), QString());
}

// While no chat window is bound, width changes stay inside the work area and no window height is
// saved or raised.
void WorkArea::bindChatWindow(QWidget* chatWindow) { chatWindow_ = chatWindow; }

void WorkArea::showContactCard(const QString& name, const QString& mobile, const QString& avatarFile,
                               const QString& net, const QString& telephone)
{
    cardName_->setText(name);
    cardName_->setToolTip(plainToolTip(name));
    showCardText(cardMobile_, mobile);
    showCardText(cardTelephone_, telephone);
    showCardText(cardNetInfo_, net);

    // The skin's DefUser.jpg is used when no avatar file is given or the given file does not
    // exist.
    const QString file = !avatarFile.isEmpty() && QFileInfo::exists(avatarFile)
        ? avatarFile
        : skinFile(QStringLiteral("DefUser.jpg"));
    const QPixmap avatar(file);
    cardAvatar_->setPixmap(avatar);
    // Natural size, but a side above 106 is cut to 106 (the picture is stretched into that box).
    cardAvatar_->resize(qMin(avatar.width(), AvatarBox), qMin(avatar.height(), AvatarBox));
    // The card lines move to follow the avatar's new height.
    arrangePanel();
}

// 0 means no handle: either the pane is null or it has no such property, because an invalid
// QVariant converts to 0.
quint64 WorkArea::paneHandle(const QWidget* pane) { return pane ? pane->property(HandleProperty).toULongLong() : 0; }

void WorkArea::addTransferPane(QWidget* pane)
{
    // This counter is shared by every WorkArea, so handles stay distinct across chat windows. A
    // pane that already carries a handle keeps it.
    static quint64 lastHandle = 0;
    if (!pane || transferPanes_.contains(pane))
        return;
    if (paneHandle(pane) == 0)
        pane->setProperty(HandleProperty, ++lastHandle);
    // count() - 1 is the index of the trailing stretch.
    transfersLayout_->insertWidget(transfersLayout_->count() - 1, pane); // below the last pane
    transferPanes_.append(pane);
    // A pane deleted elsewhere leaves the list through this handler.
    connect(pane, &QObject::destroyed, this, [this, pane] { transferPanes_.removeAll(pane); });
    emit panesChanged();
}

void WorkArea::setMediaPane(QWidget* pane)
{
    if (!pane || pane == mediaPane_)
        return;
    // The old pane is deleted while mediaPane_ still points to it, so its destroyed handler clears
    // the pointer before the new pane is stored. The equality check in the handler stops an old
    // pane's later destruction from clearing a newer one.
    delete mediaPane_; // at most one
    mediaPane_ = pane;
    pagePanels_[pgMedia]->layout()->addWidget(pane);
    connect(pane, &QObject::destroyed, this, [this, pane] {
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
    pagePanels_[pgRemote]->layout()->addWidget(pane);
    connect(pane, &QObject::destroyed, this, [this, pane] {
        if (remotePane_ == pane)
            remotePane_ = nullptr;
    });
    emit panesChanged();
}

bool WorkArea::tabVisible(Page page) const { return !tabPictures_[page]->isHidden(); }

void WorkArea::showOnlyPage(Page page)
{
    for (int index = 0; index < 4; ++index)
        pagePanels_[index]->setVisible(index == page);
    currentPage_ = page;
}

void WorkArea::showContactPage()
{
    showOnlyPage(pgContact);
    tabPictures_[pgContact]->show();
    arrangeTabs();
    markActiveTab(pgContact);
    arrangePanel();
}

void WorkArea::showTransfersPage() { showSessionPage(pgTransfers, TransfersWidth); }
void WorkArea::showMediaPage() { showSessionPage(pgMedia, MediaWidth); }
void WorkArea::showRemotePage() { showSessionPage(pgRemote, RemoteWidth); }

void WorkArea::showSessionPage(Page page, int width)
{
    // A work area hidden through the strip is shown again, and panesChanged lets the frame update
    // its strip picture and size limits.
    if (isHidden()) {
        show();
        emit panesChanged();
    }
    // If this page is already showing there is nothing to redo, although the show above still
    // takes effect.
    if (currentPage_ == page)
        return;
    // Updates are turned off while tabs, pages and widths change, so no half-arranged state is
    // painted.
    setUpdatesEnabled(false);
    // A page counts as opened for the first time when its tab is still hidden.
    const bool firstOpening = !tabVisible(page);
    tabStrip_->show();
    showOnlyPage(page);
    tabPictures_[page]->show();
    if (firstOpening) {
        // Transfers keep the card borders and the window height. Audio/video and remote switch to
        // the session borders and raise a window shorter than SessionMinHeight to that height,
        // remembering the old height for restoreSavedHeight.
        if (page != pgTransfers) {
            loadBorders(true);
            if (chatWindow_ && chatWindow_->height() < SessionMinHeight) {
                savedHeight_ = chatWindow_->height();
                chatWindow_->resize(chatWindow_->width(), SessionMinHeight);
            }
        }
        // The width only grows here; an area that is already wider is left as it is.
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
    // Handle 0 skips the search, but an empty list still closes the page. The search runs from the
    // last pane and removes only the first match it finds.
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
    pagePanels_[pgTransfers]->hide();
    tabPictures_[pgTransfers]->hide();
    // The width goes back to the card's only when no audio/video or remote pane remains; otherwise
    // those pages keep their width.
    if (!hasMediaPane() && !hasRemotePane() && width() != BaseWidth)
        backToCard();
    restoreSavedHeight();
    // This always ends on the contact page, whichever page was showing.
    showContactPage();
}

void WorkArea::removeMediaPane()
{
    delete mediaPane_;
    mediaPane_ = nullptr;
    loadBorders(false);
    pagePanels_[pgMedia]->hide();
    tabPictures_[pgMedia]->hide();
    // The width falls to that of the widest remaining session: the remote page's, else the
    // transfers page's, else the card's. Within a session it only ever shrinks.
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
    pagePanels_[pgRemote]->hide();
    tabPictures_[pgRemote]->hide();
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
    // Only the strip as a whole is hidden; each tab keeps its own visibility.
    if (width() != BaseWidth)
        changeWidth(BaseWidth);
    tabStrip_->hide();
}

void WorkArea::restoreSavedHeight()
{
    // The height is restored at most once, and only while the window is still at least
    // SessionMinHeight tall; otherwise the saved height waits for a later call.
    if (savedHeight_ > 0 && chatWindow_ && chatWindow_->height() >= SessionMinHeight) {
        chatWindow_->resize(chatWindow_->width(), savedHeight_);
        savedHeight_ = 0;
    }
}

void WorkArea::changeWidth(int width)
{
    // The chat window grows or shrinks by the same delta so that its chat column keeps its width.
    // For example, going from 200 to 400 wide turns a 640-wide window into an 840-wide one.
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
    // Visible tabs are packed from left to right and hidden ones take no room. With only contact
    // and audio/video visible, they sit at x 0 and x 66 (64 + 2).
    for (int tab = 0; tab < 4; ++tab) {
        if (!tabVisible(Page(tab)))
            continue;
        tabPictures_[tab]->move(x, 0);
        tabLabels_[tab]->setGeometry(tabPictures_[tab]->rect()); // centred on its picture
        x += tabPictures_[tab]->width() + TabGap;
    }
}

void WorkArea::markActiveTab(Page page)
{
    // Every tab, hidden ones included, gets the active or inactive picture, so a tab shown later
    // already has the right one.
    for (int tab = 0; tab < 4; ++tab) {
        const QPixmap picture = loadSkinPixmap(tab == page ? QStringLiteral("TabSheet.bmp")
                                                           : QStringLiteral("TabSheetNA.bmp"));
        if (!picture.isNull())
            tabPictures_[tab]->setPixmap(picture);
    }
}

void WorkArea::loadBorders(bool session)
{
    // Sessions use one pair of border pictures and the card another. arrangePanel runs afterwards
    // because the border heights come from these pictures.
    borderTop_->loadSkin(session ? QStringLiteral("Dis044.jpg") : QStringLiteral("Dis043.jpg"));
    borderBottom_->loadSkin(session ? QStringLiteral("Dis041.jpg") : QStringLiteral("Dis042.jpg"));
    arrangePanel();
}

void WorkArea::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrangePanel();
}

void WorkArea::arrangePanel()
{
    // The panel takes the full height while any session exists and otherwise the fixed CardHeight.
    const bool fullHeight = hasTransferPanes() || tabVisible(pgMedia) || tabVisible(pgRemote);
    const int panelWidth = qMax(0, width() - PanelMargin);
    const int panelHeight = fullHeight ? height() : CardHeight;
    content_->setGeometry(PanelLeft, 0, panelWidth, panelHeight);

    // Heights of 8 and 26 are used when the skin pictures are missing.
    const int topHeight = borderTop_->pixmap().isNull() ? 8 : borderTop_->pixmap().height();
    const int downHeight = borderBottom_->pixmap().isNull() ? 26 : borderBottom_->pixmap().height();
    borderTop_->setGeometry(0, 0, panelWidth, topHeight);
    borderBottom_->setGeometry(0, panelHeight - downHeight, panelWidth, downHeight);
    borderLeft_->setGeometry(0, topHeight, 1, panelHeight - topHeight - downHeight);
    borderRight_->setGeometry(panelWidth - 1, topHeight, 1, panelHeight - topHeight - downHeight);
    // The button is right-aligned 3 px from the edge and centred vertically in the bottom border.
    viewUserInfoButton_->move(panelWidth - viewUserInfoButton_->width() - 3,
                              panelHeight - downHeight + (downHeight - viewUserInfoButton_->height()) / 2);
    // Raising keeps the button above sibling widgets created after it, such as the page panels.
    viewUserInfoButton_->raise();

    int pageTop = topHeight;
    if (!tabStrip_->isHidden()) {
        tabStrip_->setGeometry(1, topHeight, panelWidth - 2, TitleBoxHeight);
        pageTop += TitleBoxHeight;
    }
    // Pages fill the space from below the top border (and the strip, when shown) to above the
    // bottom border, inset 1 px on each side for the side lines. For a height of 400 with the
    // strip shown, pages sit at y 29 and are 345 tall.
    for (QWidget* page : pagePanels_)
        page->setGeometry(1, pageTop, panelWidth - 2, qMax(0, panelHeight - pageTop - downHeight));
    arrangeCard();
}

void WorkArea::arrangeCard()
{
    const int cardWidth = content_->width();
    // The avatar is centred on the contact page 8 px from the top, and the lines follow 6 px below
    // it, each 17 px tall. With a 106-high avatar the lines sit at y 120, 137, 154 and 171.
    cardAvatar_->move((pagePanels_[pgContact]->width() - cardAvatar_->width()) / 2, 8);
    int y = cardAvatar_->y() + cardAvatar_->height() + 6;
    for (QLabel* line : {cardName_, cardMobile_, cardTelephone_, cardNetInfo_}) {
        line->setGeometry(CardLabelInset, y, qMax(0, cardWidth - 30), CardLineHeight);
        y += CardLineHeight;
    }
}

} // namespace telmir
