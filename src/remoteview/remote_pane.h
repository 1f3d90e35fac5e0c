#pragma once
#include "remoteview/remote_viewer.h"

#include <QPointer>
#include <QWidget>

class QLabel;

namespace telmir {

class ClickLabel;
class RemoteSession;

// The remote-assistance page of a chat window: the session's state text with "接受" (the
// assistant, before it accepted) and "拒绝" / "取消", which ends the session. On the
// assistant's side it opens the viewer when the session runs and hands it every update.
class RemotePane : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize PaneSize {229, 342};

    RemotePane(RemoteSession& session, const QString& peerName, QWidget* parent = nullptr);
    ~RemotePane() override;

    RemoteViewer* viewer() const { return viewer_; }
    QString infoText() const;
    bool acceptShown() const;
    QString closeCaption() const;

signals:
    // The user ended the session here (or in the viewer): the page closes.
    void closeRequested();

private:
    void render();

    RemoteSession& session_;
    QString peerName_;
    QLabel* info_ = nullptr;
    ClickLabel* accept_ = nullptr;
    ClickLabel* close_ = nullptr;
    QPointer<RemoteViewer> viewer_;
};

} // namespace telmir
