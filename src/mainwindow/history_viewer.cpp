/*
 * Builds the history window: a contact tree on the left, filled from the contact store and grouped
 * by group name, and a rich-text view on the right showing one page of the chosen contact's
 * messages. Each paging action computes a start position from page_.firstShown and asks
 * historyPage for that page anew. The paging buttons are then enabled from the page's own
 * canGoBack and canGoForward. currentSign_ is the chosen contact, and while it is empty paging
 * shows nothing and export, clearing and resend do nothing. A resend click redraws the current
 * page so the waiting marks follow the outbox again.
 */
#include "history_viewer.h"

#include "chat/rich_text_view.h"
#include "codec/share.h"
#include "core/chat_commands.h"
#include "core/core_engine.h"
#include "mainwindow/message_box_hooks.h"
#include "store/contact_store.h"
#include "store/history_store.h"
#include "store/outbox.h"
#include "widgets/plain_text.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace telmir {

namespace {

// Item data role holding the contact's sign on contact rows; group rows carry none, and
// contactClicked tells them apart by whether the item has a parent.
constexpr int SignRole = Qt::UserRole + 1;

} // namespace

HistoryViewer::HistoryViewer(CoreEngine& core, QWidget* parent)
    : SkinnedFrame(FrameStyle {.toolWindow = false, .grip = GripEdge::BottomLeft}, parent), core_(core)
{
    setObjectName(QStringLiteral("HistoryViewer"));
    setWindowTitle(QStringLiteral("聊天记录"));
    caption_->setText(QStringLiteral("交谈历史记录管理"));

    tree_ = new QTreeWidget(content_);
    tree_->setHeaderHidden(true);
    tree_->setIndentation(12);
    tree_->setStyleSheet(QStringLiteral("QTreeView::item { height: 22px; }"));
    connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { contactClicked(item); });
    view_ = new RichTextView(RichTextView::Role::HistoryView, content_);
    view_->setReadOnly(true);
    view_->prepare();
    // Resends the contact's waiting messages as a whole and shows the waiting-for-contact notice
    // when the engine says it asked the contact; the page is then redrawn from its current start.
    connect(view_, &RichTextView::resendClicked, this, [this](std::uint32_t) {
        if (currentSign_.isEmpty())
            return;
        if (core_.resendWaitingMessages(currentSign_) == CoreEngine::ResendResult::AskedContact)
            core_.showNotice(currentSign_, waitingForContactNotice());
        showPage(page_.firstShown);
    });

    // Paging buttons start disabled; showPage enables them once a page has been read.
    const auto button = [this](const QString& text, const QString& hint) {
        auto* made = new QPushButton(text, content_);
        made->setToolTip(hint);
        made->setEnabled(false);
        return made;
    };
    firstButton_ = button(QStringLiteral("|<"), QStringLiteral("首页"));
    previousButton_ = button(QStringLiteral("<"), QStringLiteral("上一页"));
    nextButton_ = button(QStringLiteral(">"), QStringLiteral("下一页"));
    lastButton_ = button(QStringLiteral(">|"), QStringLiteral(" 尾页"));
    connect(firstButton_, &QPushButton::clicked, this, &HistoryViewer::firstPage);
    connect(previousButton_, &QPushButton::clicked, this, &HistoryViewer::previousPage);
    connect(nextButton_, &QPushButton::clicked, this, &HistoryViewer::nextPage);
    connect(lastButton_, &QPushButton::clicked, this, &HistoryViewer::lastPage);
    pageLabel_ = new QLabel(QStringLiteral("(0-0页)"), content_);
    auto* exportButton = new QPushButton(QStringLiteral("导出聊天记录"), content_);
    auto* clearButton = new QPushButton(QStringLiteral("清除聊天记录"), content_);
    connect(exportButton, &QPushButton::clicked, this, &HistoryViewer::exportHistory);
    connect(clearButton, &QPushButton::clicked, this, &HistoryViewer::clearHistory);

    auto* splitter = new QSplitter(content_);
    splitter->addWidget(tree_);
    splitter->addWidget(view_);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({170, 430});
    auto* bar = new QHBoxLayout;
    for (QPushButton* paging : {firstButton_, previousButton_, nextButton_, lastButton_}) {
        paging->setFixedWidth(34);
        bar->addWidget(paging);
    }
    bar->addWidget(pageLabel_);
    bar->addStretch(1);
    bar->addWidget(exportButton);
    bar->addWidget(clearButton);
    auto* layout = new QVBoxLayout(content_);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(splitter, 1);
    layout->addLayout(bar);
    resize(620, 480);
}

void HistoryViewer::showHistory()
{
    fillTree();
    show();
    raise();
    activateWindow();
}

void HistoryViewer::fillTree()
{
    tree_->clear();
    currentSign_.clear();
    // Resetting page_ and the view leaves no contact chosen, matching the paging buttons disabled
    // below.
    page_ = {};
    view_->prepare();
    auto* contacts = new QTreeWidgetItem(tree_, {defaultGroupName});
    new QTreeWidgetItem(tree_, {blacklistGroupName});
    const auto groupItem = [this](const QString& name) {
        // Group names match case-insensitively, so "Friends" and "friends" share one row.
        for (int index = 0; index < tree_->topLevelItemCount(); ++index)
            if (tree_->topLevelItem(index)->text(0).compare(name, Qt::CaseInsensitive) == 0)
                return tree_->topLevelItem(index);
        // A new group goes just before the blacklist, which stays last.
        auto* item = new QTreeWidgetItem({name});
        // Inserting at count - 1 keeps the blacklist row, created second, as the last top-level
        // item, while the default group stays first.
        tree_->insertTopLevelItem(tree_->topLevelItemCount() - 1, item);
        return item;
    };
    for (const ContactRecord& record : core_.users().allRecords()) {
        if (record.userId().compare(userFolderName, Qt::CaseInsensitive) == 0 || record.hasSign(ownSign))
            continue; // the own record
        auto* item = new QTreeWidgetItem(groupItem(record.groupName()), {record.nickName()});
        item->setData(0, SignRole, record.userSign());
        item->setToolTip(0, plainToolTip(record.userId()));
    }
    for (QPushButton* paging : {firstButton_, previousButton_, nextButton_, lastButton_})
        paging->setEnabled(false);
    contacts->setExpanded(true);
    pageLabel_->setText(QStringLiteral("(0-0页)"));
}

QStringList HistoryViewer::treeSigns() const
{
    QStringList signs;
    for (int group = 0; group < tree_->topLevelItemCount(); ++group)
        for (int child = 0; child < tree_->topLevelItem(group)->childCount(); ++child)
            signs.append(tree_->topLevelItem(group)->child(child)->data(0, SignRole).toString());
    return signs;
}

QString HistoryViewer::pageLabel() const { return pageLabel_->text(); }

void HistoryViewer::contactClicked(QTreeWidgetItem* item)
{
    if (item && item->parent())
        showHistoryOf(item->data(0, SignRole).toString());
}

void HistoryViewer::showHistoryOf(const QString& sign)
{
    ContactRecord contact;
    if (!core_.users().get(sign, contact))
        return;
    currentSign_ = contact.userSign();
    showPage(1);
}

void HistoryViewer::firstPage() { showPage(1); }
// Example with a page size of 10: from firstShown 21 the request is 11; the button is enabled only
// when the page could go back.
void HistoryViewer::previousPage() { showPage(page_.firstShown - HistoryPage::PageSize); }
void HistoryViewer::nextPage() { showPage(page_.firstShown + HistoryPage::PageSize); }
void HistoryViewer::lastPage()
{
    // Reads the first page only for its total count, then lets lastPageStart turn that count into
    // the last page's start.
    showPage(HistoryPage::lastPageStart(historyPage(core_.chats(), currentSign_, 1).count));
}

void HistoryViewer::showPage(qint64 firstShown)
{
    // The view is cleared before the checks, so a contact that has left the store shows an empty
    // view.
    view_->prepare();
    ContactRecord contact;
    ContactRecord own;
    if (currentSign_.isEmpty() || !core_.users().get(currentSign_, contact) || !core_.users().get(ownSign, own))
        return;
    page_ = historyPage(core_.chats(), currentSign_, firstShown);
    // Redraw stays locked across the loop so the page appears at once rather than message by
    // message.
    view_->lockRedraw(true);
    for (const HistoryRecord& message : page_.messages) {
        view_->beginBlock();
        view_->setHeaderStyle(message.outgoing());
        view_->insertText((message.outgoing() ? own.nickName() : contact.nickName()) + QLatin1Char('(')
                          + dateTimeText(message.time()) + QLatin1Char(')'));
        view_->beginBlock();
        // Only text from bodyStart on is scanned for picture tags, so the header line with name
        // and time is never turned into pictures.
        const int bodyStart = view_->endPosition();
        view_->applyBodyFont(defaultFontFormat());
        view_->insertText(message.text());
        view_->tagsToPictures(bodyStart);
        // With no outbox, no waiting marks are drawn.
        if (core_.outbox() && core_.outbox()->isWaiting(message.handle()))
            view_->insertWaitingMark(message.handle());
        view_->endBlock(false);
    }
    view_->lockRedraw(false);
    nextButton_->setEnabled(page_.canGoForward());
    lastButton_->setEnabled(page_.canGoForward());
    previousButton_->setEnabled(page_.canGoBack());
    firstButton_->setEnabled(page_.canGoBack());
    pageLabel_->setText(page_.label());
}

QString HistoryViewer::exportTo(const QString& file)
{
    if (currentSign_.isEmpty())
        return {};
    return telmir::exportHistory(core_.users(), core_.chats(), ownSign, currentSign_, file);
}

void HistoryViewer::exportHistory()
{
    if (currentSign_.isEmpty())
        return;
    // The dialog opens in the program's folder and offers .txt files; an empty name means the user
    // cancelled.
    const QString file = QFileDialog::getSaveFileName(this, QString(), QCoreApplication::applicationDirPath(),
                                                      QStringLiteral("文本文件 (*.txt)"));
    if (!file.isEmpty())
        exportTo(file);
}

void HistoryViewer::clearHistory()
{
    ContactRecord contact;
    if (currentSign_.isEmpty() || !core_.users().get(currentSign_, contact))
        return;
    // The question names the contact by nickname; Cancel leaves everything as it is.
    if (!askOkCancel(
            this,
            QStringLiteral("您确定要将好友 %1 的交谈记录全部清空吗？这个操作是无法恢复的。").arg(contact.nickName()),
            QStringLiteral("确认")))
        return;
    if (core_.chats().deleteContact(currentSign_))
        showInformationBox(this, QStringLiteral("所有好友交谈记录已经成功清除。"), QStringLiteral("信息"));
    else
        showErrorBox(this, QStringLiteral("清除好友交谈记录失败，可能服务器繁忙，请稍后再试。"),
                     QStringLiteral("错误"));
    // Whatever the outcome, the first page is read again so the view shows what is left.
    showPage(1);
}

} // namespace telmir
