#pragma once
#include "remote/remote_picture.h"
#include "remoteview/remote_viewer_frame.h"

#include <QWidget>
#include <functional>

class QScrollArea;

namespace telmir {

// The remote screen inside the viewer: as large as that screen, drawn from the assistant's
// copy (so a repaint never shows grey), turning the pointer and wheel into records.
class RemoteScreenView : public QWidget {
    Q_OBJECT
public:
    RemoteScreenView(RemotePicture& picture, std::function<void(const QByteArray&)> send, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void button(QMouseEvent* event, bool press);
    RemotePicture& picture_;
    std::function<void(const QByteArray&)> send_;
};

// The assistant's window on the requester's screen: the viewer's frame (full-screen mode
// only when both screens have the same size), and every key pressed in it sent as a record.
// Closing it sends an empty record, which ends the session.
class RemoteViewer : public RemoteViewerFrame {
    Q_OBJECT
public:
    static constexpr int ExtraWidth = 10;
    static constexpr int ExtraHeight = 42;

    RemoteViewer(const QString& peerName, const ScreenRect& remote, std::function<void(const QByteArray&)> send,
                 QWidget* parent = nullptr);

    // The size the viewer opens with, and its largest, on a work area.
    static QSize openingSize(QSize workArea, const ScreenRect& remote);
    static QSize largestSize(const ScreenRect& remote);

    void showUpdate(const QByteArray& jpeg, const ScreenRect& rect);
    QImage picture() const { return picture_.image(); }
    bool fullScreenAllowed() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void sendKey(QKeyEvent* event, bool down);

    ScreenRect remote_;
    std::function<void(const QByteArray&)> send_;
    RemotePicture picture_;
    QScrollArea* scroll_ = nullptr;
    RemoteScreenView* view_ = nullptr;
    bool closing_ = false;
};

} // namespace telmir
