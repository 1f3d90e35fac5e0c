/*
 * Shows the requester's screen to the assistant and turns local input into control records.
 * RemoteViewer keeps the screen copy in a RemotePicture, applies each JPEG update to it and
 * repaints only the changed rectangle. RemoteScreenView, sized to the remote screen inside a
 * scroll area, paints from that copy and sends mouse and wheel records. The viewer sends key
 * records and, when closed, one empty record, and every record goes out through the send function
 * given to the constructor.
 */
#include "remote_viewer.h"

#include "remote/input_mapping.h"
#include "widgets/click_label.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace telmir {

RemoteScreenView::RemoteScreenView(RemotePicture& picture, std::function<void(const QByteArray&)> send, QWidget* parent)
    : QWidget(parent), picture_(picture), send_(std::move(send))
{
    setMouseTracking(true); // moves without a button travel too
    // The view fills every pixel itself (black, then the picture), so Qt need not clear it first.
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
    // A negative flag means a button with no remote meaning and nothing is sent; coordinates are
    // the view's, which are the remote screen's pixels since the view has that screen's size.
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
    // Only vertical turns are sent; accepting the event either way keeps the scroll area from
    // scrolling the picture.
    if (event->angleDelta().y() != 0)
        send_(mouseRecord(MouseWheel, event->angleDelta().y(), at.x(), at.y()));
    event->accept();
}

RemoteViewer::RemoteViewer(const QString& peerName, const ScreenRect& remote,
                           std::function<void(const QByteArray&)> send, QWidget* parent)
    : RemoteViewerFrame(parent), remote_(remote), send_(std::move(send))
{
    const QString caption = peerName + QStringLiteral(" 远程协助中");
    setWindowTitle(caption);
    caption_->setText(caption);
    // The picture must be sized before the view draws from it.
    picture_.reset(remote);

    scroll_ = new QScrollArea(content_);
    scroll_->setBackgroundRole(QPalette::Dark);
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setFrameShape(QFrame::NoFrame); // a window of the screen's size shows it whole
    view_ = new RemoteScreenView(picture_, [this](const QByteArray& record) { send_(record); });
    // A negative remote size gives an empty view instead of a negative size.
    view_->resize(std::max(0, remote.width()), std::max(0, remote.height()));
    scroll_->setWidget(view_);
    auto* layout = new QVBoxLayout(content_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll_);

    // Full screen is offered only when the primary screen's geometry equals the remote rectangle.
    setFullScreenAllowed(fullScreenAllowed());
    connect(this, &RemoteViewerFrame::colourChosen, this, [this](int level) { send_(setColorRecord(level)); });

    setMaximumSize(largestSize(remote).boundedTo(LargestSize).expandedTo(SmallestSize));
    const QScreen* screen = QGuiApplication::primaryScreen();
    resize(openingSize(screen ? screen->availableGeometry().size() : QSize(1024, 768), remote));
    setFocusPolicy(Qt::StrongFocus);
    // Keys pressed anywhere in the window are the remote screen's.
    view_->installEventFilter(this);
    scroll_->installEventFilter(this);
}

// Each side is the remote screen plus the frame's extra room, capped by the work area: an 800x600
// remote on a 1366x728 work area opens at 810x642, a 1920x1080 one at 1366x728.
QSize RemoteViewer::openingSize(QSize workArea, const ScreenRect& remote)
{
    return {std::min(workArea.width(), remote.width() + ExtraWidth),
            std::min(workArea.height(), remote.height() + ExtraHeight)};
}

QSize RemoteViewer::largestSize(const ScreenRect& remote)
{
    // An empty remote rectangle gives nothing to fit, so the frame's largest size is used.
    if (remote.isEmpty())
        return LargestSize;
    return {remote.width() + ExtraWidth, remote.height() + ExtraHeight};
}

void RemoteViewer::showUpdate(const QByteArray& jpeg, const ScreenRect& rect)
{
    // Repaints only when the picture took the update.
    if (picture_.apply(jpeg, rect))
        view_->update(QRect(rect.left, rect.top, rect.width(), rect.height()));
}

bool RemoteViewer::fullScreenAllowed() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen && screen->geometry() == QRect(remote_.left, remote_.top, remote_.width(), remote_.height());
}

bool RemoteViewer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view_ || watched == scroll_) {
        // Not move handles: only their keys are taken here.
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
            return false;
        // Taking the keys here keeps the scroll area from scrolling on arrow and page keys.
        sendKey(static_cast<QKeyEvent*>(event), event->type() == QEvent::KeyPress);
        return true;
    }
    return RemoteViewerFrame::eventFilter(watched, event);
}

void RemoteViewer::keyPressEvent(QKeyEvent* event) { sendKey(event, true); }
void RemoteViewer::keyReleaseEvent(QKeyEvent* event) { sendKey(event, false); }

void RemoteViewer::sendKey(QKeyEvent* event, bool down)
{
    // On X11 the native key is the keysym, which says which key it was whatever the
    // modifiers; elsewhere Qt's key code.
    int key = event->nativeVirtualKey() ? virtualKeyForKeysym(event->nativeVirtualKey()) : 0;
    // Falls back to Qt's key when there is no native key or the keysym has no mapping; a key
    // neither maps is dropped but still accepted.
    if (key == 0)
        key = virtualKeyForQtKey(event->key());
    if (key != 0)
        send_(keyboardRecord(key, down));
    event->accept();
}

void RemoteViewer::closeEvent(QCloseEvent* event)
{
    // closing_ keeps a second close during the session's teardown from sending another empty
    // record.
    if (!closing_) {
        closing_ = true;
        send_({}); // ends the session, which frees this window
    }
    event->accept();
}

} // namespace telmir
