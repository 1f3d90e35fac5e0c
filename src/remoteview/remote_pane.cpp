/*
 * Builds the remote page for one RemoteSession and keeps it in step with that session. Every
 * stateChanged redraws the text and the two links. The accept link calls back into the session,
 * while the close link or a closed viewer raises closeRequested for the owner to act on. On the
 * side that receives viewerOpened it creates the viewer, owns it, and routes screen updates in and
 * control records out between that viewer and the session.
 */
#include "remote_pane.h"

#include "remote/remote_session.h"
#include "remoteview/remote_viewer.h"
#include "widgets/click_label.h"
#include "widgets/plain_text.h"

#include <QLabel>

namespace telmir {

RemotePane::RemotePane(RemoteSession& session, const QString& peerName, QWidget* parent)
    : QWidget(parent), session_(session), peerName_(peerName)
{
    setObjectName(QStringLiteral("ReSvrfrm"));
    resize(PaneSize);
    info_ = new QLabel(this);
    makePlainText(info_);
    info_->setWordWrap(true);
    info_->setGeometry(16, 24, PaneSize.width() - 32, 100);
    accept_ = new ClickLabel(QStringLiteral("接受"), this);
    accept_->move(64, 152);
    close_ = new ClickLabel(QStringLiteral("拒绝"), this);
    close_->move(136, 152);
    for (ClickLabel* label : {accept_, close_}) {
        label->setCursor(Qt::PointingHandCursor);
        label->setStyleSheet(QStringLiteral("color: #1d4f91; text-decoration: underline;"));
    }
    connect(accept_, &ClickLabel::clicked, this, [this] { session_.accept(); });
    connect(close_, &ClickLabel::clicked, this, &RemotePane::closeRequested);
    connect(&session_, &RemoteSession::stateChanged, this, &RemotePane::render);
    connect(&session_, &RemoteSession::viewerOpened, this, [this](const ScreenRect& screen) {
        // The viewer reports its own closing as an empty record, so an empty record becomes
        // closeRequested; any other record is input for the remote side.
        viewer_ = new RemoteViewer(peerName_, screen, [this](const QByteArray& record) {
            if (record.isEmpty())
                emit closeRequested();
            else
                session_.sendControl(record);
        });
        // Closing the window must not free it: the pane's destructor deletes it, and QPointer
        // clears viewer_ if it goes some other way, which the update handler checks.
        viewer_->setAttribute(Qt::WA_DeleteOnClose, false);
        viewer_->show();
    });
    connect(&session_, &RemoteSession::updateReceived, this,
            [this](const QByteArray& jpeg, const ScreenUpdate& update) {
                if (viewer_)
                    viewer_->showUpdate(jpeg, update.rect);
            });
    // Draws the starting state; later states arrive through stateChanged.
    render();
}

RemotePane::~RemotePane() { delete viewer_.data(); }

void RemotePane::render()
{
    info_->setText(session_.infoText());
    // Only the side that did not request, while the session still waits, gets the accept link and
    // the 拒绝 caption; every other case shows 取消 alone.
    const bool waitingForUser = !session_.requester() && session_.state() == RemoteSession::State::Waiting;
    accept_->setVisible(waitingForUser);
    close_->setText(waitingForUser ? QStringLiteral("拒绝") : QStringLiteral("取消"));
    close_->adjustSize();
}

QString RemotePane::infoText() const { return info_->text(); }
// isVisibleTo(this) answers even while the pane itself is not shown.
bool RemotePane::acceptShown() const { return accept_->isVisibleTo(this); }
QString RemotePane::closeCaption() const { return close_->text(); }

} // namespace telmir
