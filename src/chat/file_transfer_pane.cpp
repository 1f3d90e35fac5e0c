/*
 * Shows one file-transfer session as a fixed-height row: file icon, state, name, size, a drawn
 * progress bar, speed, and accept, save-as and cancel links. The pane owns its session. The
 * session's `changed` signal drives `refresh`, which reads every shown value back from the session
 * and picks which links are visible. The links call `accept`, `accept` with a chosen folder, or
 * `cancel` on the session. When the session ends, one `evFileOver` event is posted to the chat
 * with the peer's sign and the pane's work-area handle.
 */
#include "file_transfer_pane.h"

#include "codec/share.h"
#include "core/event_bus.h"
#include "core/event_codes.h"
#include "chat/work_area.h"
#include "widgets/click_label.h"
#include "widgets/plain_text.h"

#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>

namespace telmir {

QPixmap drawTransferProgress(QSize size, std::int64_t position, std::int64_t maximum)
{
    QPixmap picture(size);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    const int width = size.width();
    const int height = size.height();
    painter.setPen(QColor(162, 179, 165));
    painter.setBrush(QColor(244, 246, 245));
    painter.drawRoundedRect(QRect(0, 0, width - 1, height - 1), 5, 5);
    painter.setPen(QColor(212, 208, 200));
    painter.setBrush(QColor(196, 195, 193));
    painter.drawRect(QRect(2, 2, width - 5, height - 5));
    // A zero maximum leaves only the empty track. Positions past the maximum are capped at the
    // full width. With width 230, position 50 and maximum 200, fill = round(57.5) = 58, so the
    // green bar spans x = 2 to 56.
    if (maximum > 0) {
        const int fill = int(std::min<double>(width, std::round(double(position) / double(maximum) * width)));
        // A fill of 2 pixels or less would give a rectangle with no width, so nothing is drawn.
        if (fill > 2) {
            painter.setBrush(QColor(24, 177, 50));
            painter.drawRect(QRect(2, 2, fill - 4, height - 5)); // x = 2 to fill - 2
        }
    }
    return picture;
}

namespace {

ClickLabel* linkLabel(const QString& text, const QString& hint, QWidget* parent)
{
    auto* link = new ClickLabel(text, parent);
    link->setCursor(Qt::PointingHandCursor);
    link->setStyleSheet(QStringLiteral("color: #075098;")); // 9981959 as BGR
    link->setToolTip(hint);
    // The link takes its text's width. `resizeEvent` positions the links relative to each other's
    // x.
    link->adjustSize();
    return link;
}

} // namespace

FileTransferPane::FileTransferPane(std::unique_ptr<FileTransferSession> session, EventBus& events, QWidget* parent)
    : QWidget(parent), session_(std::move(session)), events_(events)
{
    setWindowTitle(QStringLiteral("文件传输"));
    setFixedHeight(PaneHeight);
    setMinimumWidth(PaneWidth);
    setAutoFillBackground(true);
    QPalette shade = palette();
    shade.setColor(QPalette::Window, QColor(244, 246, 245));
    setPalette(shade);

    icon_ = new QLabel(this);
    icon_->setGeometry(11, 9, 32, 32);
    stateLabel_ = new QLabel(this);
    makePlainText(stateLabel_);
    stateLabel_->move(53, 9);
    fileNameLabel_ = new QLabel(QStringLiteral("正在初始化..."), this);
    makePlainText(fileNameLabel_); // names a peer chose
    fileNameLabel_->setGeometry(53, 24, 148, 15);
    fileSizeLabel_ = new QLabel(QStringLiteral("请稍候..."), this);
    fileSizeLabel_->move(53, 40);
    progress_ = new QLabel(this);
    progress_->setGeometry(11, 64, 230, 10);
    speedLabel_ = new QLabel(QStringLiteral("0Byte/S(已完成 0%)"), this);
    speedLabel_->move(11, 84);
    saveAsLink_ = linkLabel(QStringLiteral("另存为"), QStringLiteral("选择目录后接收"), this);
    acceptLink_ = linkLabel(QStringLiteral("接收"), QStringLiteral("接收文件"), this);
    cancelLink_ = linkLabel(QStringLiteral("拒绝"), QStringLiteral("拒绝接收"), this);
    for (ClickLabel* link : {saveAsLink_, acceptLink_, cancelLink_})
        link->hide();

    // The folder prompt is a replaceable member, so a different chooser can stand in for the
    // dialog.
    chooseFolder = [this](const QString& start) {
        return QFileDialog::getExistingDirectory(this, QStringLiteral("选择目录"), start);
    };
    connect(acceptLink_, &ClickLabel::clicked, this, [this] { session_->accept(); });
    connect(saveAsLink_, &ClickLabel::clicked, this, &FileTransferPane::saveAs);
    connect(cancelLink_, &ClickLabel::clicked, this, [this] { session_->cancel(); });
    connect(session_.get(), &FileTransferSession::changed, this, &FileTransferPane::refresh);
    connect(session_.get(), &FileTransferSession::ended, this, [this] {
        // `ended` can fire more than once, and this guard makes sure the removal event is posted
        // only the first time.
        if (removalAsked_)
            return;
        removalAsked_ = true;
        events_.post(tcChat, evFileOver, session_->peerSign(), QString::number(WorkArea::paneHandle(this)));
    });
    refresh();
}

FileTransferPane::~FileTransferPane() = default; // the session tells its peer when still active

void FileTransferPane::saveAs()
{
    // The dialog starts in the session's save folder only when that folder is an existing
    // directory.
    const QString start = QFileInfo(session_->saveFolder()).isDir() ? session_->saveFolder() : QString();
    const QString folder = chooseFolder ? chooseFolder(start) : QString();
    // A cancelled dialog returns an empty path. The transfer then stays waiting, with its links
    // still shown.
    if (!folder.isEmpty())
        session_->accept(folder);
}

QPixmap FileTransferPane::progressPicture() const
{
    // The bar is drawn at the label's current size, so it has to be redrawn after every resize.
    return drawTransferProgress(progress_->size(), session_->position(), session_->count());
}

void FileTransferPane::refresh()
{
    const FileTransferSession& s = *session_;
    const bool sender = s.role() == FileTransferSession::Role::Sender;
    const bool waiting = s.state() == FileTransferSession::State::Waiting;
    stateLabel_->setText(s.stateText());
    stateLabel_->adjustSize();
    // During a transfer, the row shows the current file's base name and size. Otherwise it shows
    // the session's display name and total size. An empty name leaves the previous text and icon
    // untouched.
    const bool travelling = s.state() == FileTransferSession::State::Transferring && !s.currentFile().isEmpty();
    const QString full = travelling ? s.currentFile() : s.displayName();
    const QString shown = travelling ? QFileInfo(full).fileName() : full;
    if (!full.isEmpty()) {
        fileNameLabel_->setText(shortenName(shown, fileNameLabel_->width()));
        fileNameLabel_->setToolTip(plainToolTip(full));
        fileSizeLabel_->setText(sizeText(travelling ? s.currentFileSize() : s.totalSize()));
        fileSizeLabel_->adjustSize();
        // One icon provider is shared by all panes and built on the first refresh. A multi-file
        // session that is not yet transferring shows a folder icon.
        static QFileIconProvider icons;
        QIcon icon = s.multiFile() && !travelling ? icons.icon(QFileIconProvider::Folder) : icons.icon(QFileInfo(full));
        if (icon.isNull())
            icon = icons.icon(QFileIconProvider::File); // a file still arriving has no icon of its own yet
        icon_->setPixmap(icon.pixmap(32, 32));
    }
    speedLabel_->setText(s.speedText());
    speedLabel_->adjustSize();
    progress_->setPixmap(progressPicture());
    // Only a waiting receiver is offered save-as and accept. The cancel link stays until the
    // session ends: it reads "拒绝" while those two are shown and "取消" otherwise.
    saveAsLink_->setVisible(!sender && waiting);
    acceptLink_->setVisible(!sender && waiting);
    cancelLink_->setVisible(s.state() != FileTransferSession::State::Ended);
    cancelLink_->setText(!sender && waiting ? QStringLiteral("拒绝") : QStringLiteral("取消"));
    cancelLink_->adjustSize();
}

void FileTransferPane::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The bar keeps an 11-pixel margin on each side. At width 252 it is 230 wide, and the links on
    // the speed line sit at x = 218 (cancel), 186 (accept) and 138 (save-as).
    const int barWidth = width() - 22;
    progress_->resize(barWidth, 10);
    fileNameLabel_->resize(width() - 64, fileNameLabel_->height());
    cancelLink_->move(barWidth - 12, 84);
    acceptLink_->move(cancelLink_->x() - 32, 84);
    saveAsLink_->move(acceptLink_->x() - 48, 84);
    // Refreshing redraws the progress at the new bar size and shortens the file name again to the
    // label's new width.
    refresh();
}

} // namespace telmir
