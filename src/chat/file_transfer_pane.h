#pragma once
#include "filetransfer/file_transfer_session.h"

#include <QWidget>
#include <memory>

class QLabel;

namespace telmir {

class ClickLabel;
class EventBus;

// One transfer in the chat window's transfer list: renders its session and forwards the
// user's clicks. The pane owns the session, so freeing the pane ends it (telling the peer
// while it is active). When the session ends, the pane asks its chat window to free it.
class FileTransferPane : public QWidget {
    Q_OBJECT
public:
    static constexpr int PaneWidth = 252;
    static constexpr int PaneHeight = 105;

    FileTransferPane(std::unique_ptr<FileTransferSession> session, EventBus& events, QWidget* parent = nullptr);
    ~FileTransferPane() override;

    FileTransferSession& session() { return *session_; }
    QLabel* iconLabel() const { return icon_; }
    QLabel* stateLabel() const { return stateLabel_; }
    QLabel* fileNameLabel() const { return fileNameLabel_; }
    QLabel* fileSizeLabel() const { return fileSizeLabel_; }
    QLabel* speedLabel() const { return speedLabel_; }
    ClickLabel* saveAsLink() const { return saveAsLink_; }
    ClickLabel* acceptLink() const { return acceptLink_; }
    ClickLabel* cancelLink() const { return cancelLink_; }
    // The progress bar as drawn now.
    QPixmap progressPicture() const;

    // Chooses the folder for "另存为"; an empty answer leaves the pane waiting. Tests replace it.
    std::function<QString(const QString& start)> chooseFolder;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void saveAs();

    std::unique_ptr<FileTransferSession> session_;
    EventBus& events_;
    QLabel* icon_ = nullptr;
    QLabel* stateLabel_ = nullptr;
    QLabel* fileNameLabel_ = nullptr;
    QLabel* fileSizeLabel_ = nullptr;
    QLabel* progress_ = nullptr;
    QLabel* speedLabel_ = nullptr;
    ClickLabel* saveAsLink_ = nullptr;
    ClickLabel* acceptLink_ = nullptr;
    ClickLabel* cancelLink_ = nullptr;
    bool removalAsked_ = false;
};

// Draws the transfer's progress bar: a rounded frame, a grey trough and the green part done.
QPixmap drawTransferProgress(QSize size, std::int64_t position, std::int64_t maximum);

} // namespace telmir
