#include "remote_viewer.h"

#include "remote/input_mapping.h"
#include "widgets/click_label.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace telmir {

namespace {

const char* const levelNames[] = {"16色", "8位色", "16位色", "32位真彩色"};
const char* const levelHints[] = {
    "转换屏幕色彩为 16色 适用于低速网络",
    "转换屏幕色彩为 8位色 适用于速度较好的广域网或局域网",
    "转换屏幕色彩为 16位色 适用于局域网",
    "转换屏幕色彩为 32位色 适用于高速局域网",
};

} // namespace

RemoteScreenView::RemoteScreenView(RemotePicture& picture, std::function<void(const QByteArray&)> send, QWidget* parent)
    : QWidget(parent), picture_(picture), send_(std::move(send))
{
    setMouseTracking(true); // moves without a button travel too
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void RemoteScreenView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QImage image = picture_.image();
    painter.fillRect(event->rect(), Qt::black);
    painter.drawImage(event->rect(), image, event->rect());
}

void RemoteScreenView::button(QMouseEvent* event, bool press)
{
    const int flag = mouseFlagForQtButton(event->button(), press);
    if (flag >= 0)
        send_(mouseRecord(flag, 0, event->position().toPoint().x(), event->position().toPoint().y()));
}

void RemoteScreenView::mousePressEvent(QMouseEvent* event) { button(event, true); }
void RemoteScreenView::mouseReleaseEvent(QMouseEvent* event) { button(event, false); }

void RemoteScreenView::mouseMoveEvent(QMouseEvent* event)
{
    send_(mouseRecord(MouseMove, 0, event->position().toPoint().x(), event->position().toPoint().y()));
}

void RemoteScreenView::wheelEvent(QWheelEvent* event)
{
    // The position over the picture, like every other mouse record: the requester moves its
    // pointer there before scrolling.
    const QPoint at = event->position().toPoint();
    if (event->angleDelta().y() != 0)
        send_(mouseRecord(MouseWheel, event->angleDelta().y(), at.x(), at.y()));
    event->accept();
}

RemoteViewer::RemoteViewer(const QString& peerName, const ScreenRect& remote,
                           std::function<void(const QByteArray&)> send, QWidget* parent)
    : SkinnedFrame(FrameStyle {}, parent), remote_(remote), send_(std::move(send))
{
    const QString caption = peerName + QStringLiteral(" 远程协助中");
    setWindowTitle(caption);
    caption_->setText(caption);
    loadSkin();
    picture_.reset(remote);

    scroll_ = new QScrollArea(content_);
    scroll_->setBackgroundRole(QPalette::Dark);
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setFrameShape(QFrame::NoFrame); // a window of the screen's size shows it whole
    view_ = new RemoteScreenView(picture_, [this](const QByteArray& record) { send_(record); });
    view_->resize(std::max(0, remote.width()), std::max(0, remote.height()));
    scroll_->setWidget(view_);
    auto* layout = new QVBoxLayout(content_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll_);

    // Title bar: the colour indicator and the full-screen button.
    levelLabel_ = new QLabel(titleBar_);
    levelLabel_->setStyleSheet(QStringLiteral("color: white;"));
    levelLabel_->setGeometry(200, 0, 90, TitleHeight);
    fullScreenButton_ = new ClickLabel(QStringLiteral("全"), titleBar_);
    fullScreenButton_->setToolTip(QStringLiteral("全屏幕"));
    fullScreenButton_->setStyleSheet(QStringLiteral("color: white;"));
    fullScreenButton_->setEnabled(fullScreenAllowed());
    connect(fullScreenButton_, &ClickLabel::clicked, this, [this] {
        if (fullScreenButton_->isEnabled())
            enterFullScreen();
    });
    connect(closeButton_, &ClickLabel::clicked, this, &QWidget::close);

    // The full-screen bar: colour buttons and the way back.
    fullScreenBar_ = new QWidget(this);
    fullScreenBar_->setFixedSize(217, 25);
    fullScreenBar_->setStyleSheet(QStringLiteral("background: #1d4f91; color: white;"));
    auto* bar = new QHBoxLayout(fullScreenBar_);
    bar->setContentsMargins(4, 0, 4, 0);
    for (int level = 0; level < 4; ++level) {
        auto* button = new ClickLabel(QString::fromUtf8(levelNames[level]).left(3), fullScreenBar_);
        button->setToolTip(QString::fromUtf8(levelHints[level]));
        fullScreenColours_[level] = button;
        bar->addWidget(button);
        // The lowest level is never asked for.
        if (level > 0)
            connect(button, &ClickLabel::clicked, this, [this, level] {
                send_(setColorRecord(level));
                showLevel(level);
            });
    }
    auto* back = new ClickLabel(QStringLiteral("✕"), fullScreenBar_);
    back->setToolTip(QStringLiteral("退出全屏状态"));
    connect(back, &ClickLabel::clicked, this, &RemoteViewer::leaveFullScreen);
    bar->addWidget(back);
    fullScreenBar_->hide();
    showLevel(1);

    setMaximumSize(largestSize(remote).boundedTo(LargestSize).expandedTo(SmallestSize));
    const QScreen* screen = QGuiApplication::primaryScreen();
    resize(openingSize(screen ? screen->availableGeometry().size() : QSize(1024, 768), remote));
    setFocusPolicy(Qt::StrongFocus);
    // Keys pressed anywhere in the window are the remote screen's.
    view_->installEventFilter(this);
    scroll_->installEventFilter(this);
}

QSize RemoteViewer::openingSize(QSize workArea, const ScreenRect& remote)
{
    return {std::min(workArea.width(), remote.width() + ExtraWidth),
            std::min(workArea.height(), remote.height() + ExtraHeight)};
}

QSize RemoteViewer::largestSize(const ScreenRect& remote)
{
    if (remote.isEmpty())
        return LargestSize;
    return {remote.width() + ExtraWidth, remote.height() + ExtraHeight};
}

void RemoteViewer::showUpdate(const QByteArray& jpeg, const ScreenRect& rect)
{
    if (picture_.apply(jpeg, rect))
        view_->update(QRect(rect.left, rect.top, rect.width(), rect.height()));
}

bool RemoteViewer::fullScreenAllowed() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen && screen->geometry() == QRect(remote_.left, remote_.top, remote_.width(), remote_.height());
}

void RemoteViewer::enterFullScreen()
{
    if (fullScreen_ || !fullScreenAllowed())
        return;
    fullScreen_ = true;
    wasMaximized_ = isMaximized();
    savedGeometry_ = geometry();
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    titleBar_->hide();
    leftEdge_->hide();
    rightEdge_->hide();
    bottomEdge_->hide();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    setGeometry(screen);
    clearMask(); // square corners
    content_->setGeometry(rect());
    fullScreenBar_->move((width() - fullScreenBar_->width()) / 2, 0);
    fullScreenBar_->show();
    fullScreenBar_->raise();
}

void RemoteViewer::leaveFullScreen()
{
    if (!fullScreen_)
        return;
    fullScreen_ = false;
    fullScreenBar_->hide();
    titleBar_->show();
    leftEdge_->show();
    rightEdge_->show();
    bottomEdge_->show();
    setMaximumSize(largestSize(remote_).boundedTo(LargestSize).expandedTo(SmallestSize));
    if (wasMaximized_)
        showMaximized();
    else
        setGeometry(savedGeometry_);
}

void RemoteViewer::showLevel(int level)
{
    shownLevel_ = level;
    levelLabel_->setText(QString::fromUtf8(levelNames[level]));
    levelLabel_->setToolTip(QString::fromUtf8(levelHints[level]));
}

void RemoteViewer::resizeEvent(QResizeEvent* event)
{
    if (!fullScreen_) {
        SkinnedFrame::resizeEvent(event);
        fullScreenButton_->setGeometry(minimizeButton_->x() - 24, 1, 20, 19);
        levelLabel_->setGeometry(std::max(100, fullScreenButton_->x() - 74), 0, 70, TitleHeight);
        caption_->resize(std::max(0, levelLabel_->x() - caption_->x() - 4), TitleHeight);
    } else {
        QWidget::resizeEvent(event);
        content_->setGeometry(rect());
        fullScreenBar_->move((width() - fullScreenBar_->width()) / 2, 0);
    }
}

bool RemoteViewer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view_ || watched == scroll_) {
        // Not move handles: only their keys are taken here.
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
            return false;
        sendKey(static_cast<QKeyEvent*>(event), event->type() == QEvent::KeyPress);
        return true;
    }
    return SkinnedFrame::eventFilter(watched, event);
}

void RemoteViewer::keyPressEvent(QKeyEvent* event) { sendKey(event, true); }
void RemoteViewer::keyReleaseEvent(QKeyEvent* event) { sendKey(event, false); }

void RemoteViewer::sendKey(QKeyEvent* event, bool down)
{
    // On X11 the native key is the keysym, which says which key it was whatever the
    // modifiers; elsewhere Qt's key code.
    int key = event->nativeVirtualKey() ? virtualKeyForKeysym(event->nativeVirtualKey()) : 0;
    if (key == 0)
        key = virtualKeyForQtKey(event->key());
    if (key != 0)
        send_(keyboardRecord(key, down));
    event->accept();
}

void RemoteViewer::closeEvent(QCloseEvent* event)
{
    if (!closing_) {
        closing_ = true;
        send_({}); // ends the session, which frees this window
    }
    event->accept();
}

} // namespace telmir
