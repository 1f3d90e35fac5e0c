#pragma once
#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <mutex>

class QLabel;
class QMenu;
class QSlider;
class QAction;

namespace telmir {

class ClickLabel;
class MediaSession;

// The video page of a chat window: the peer's picture large, the own preview small, the
// answer buttons, and the volume controls. It renders its session and forwards the clicks;
// destroying the pane ends the session (the work area owns the pane).
class MediaPane : public QWidget {
    Q_OBJECT
public:
    static constexpr int PaneWidth = 332;
    static constexpr int PaneHeight = 373;

    // `endSession` destroys the session; the pane calls it once, from its destructor.
    MediaPane(MediaSession& session, const QString& peerName, const QString& ownName, std::function<void()> endSession,
              QWidget* parent = nullptr);
    ~MediaPane() override;

    QLabel* largePicture() const { return large_; }
    QLabel* smallPicture() const { return small_; }
    QLabel* peerNameLabel() const { return largeName_; }
    QLabel* ownNameLabel() const { return smallName_; }
    ClickLabel* acceptButton() const { return accept_; }
    ClickLabel* closeButton() const { return close_; }
    ClickLabel* swapButton() const { return swap_; }
    QAction* stopVideoAction() const { return stopVideo_; }
    QSlider* speakerVolume() const { return speaker_; }
    QSlider* microphoneVolume() const { return microphone_; }
    ClickLabel* speakerIcon() const { return speakerIcon_; }

private:
    void build(const QString& peerName, const QString& ownName);
    void picture(const QImage& image, bool peer); // user-interface thread
    void swapPictures();
    void savePicture();
    void connectVolume();
    void showMuteIcons();

    // Where the decoding threads leave pictures: the pane while it lives. The session may
    // outlive the pane for a moment (it is being ended), so they never reach the pane itself.
    struct Mailbox {
        std::mutex mutex;
        MediaPane* pane = nullptr;
    };

    MediaSession& session_;
    std::function<void()> endSession_;
    std::shared_ptr<Mailbox> mailbox_ = std::make_shared<Mailbox>();
    QLabel* large_ = nullptr;
    QLabel* small_ = nullptr;
    QLabel* largeName_ = nullptr;
    QLabel* smallName_ = nullptr;
    ClickLabel* save_ = nullptr;
    ClickLabel* swap_ = nullptr;
    ClickLabel* menuButton_ = nullptr;
    ClickLabel* accept_ = nullptr;
    ClickLabel* close_ = nullptr;
    QSlider* speaker_ = nullptr;
    QSlider* microphone_ = nullptr;
    ClickLabel* speakerIcon_ = nullptr;
    ClickLabel* microphoneIcon_ = nullptr;
    bool speakerMuted_ = false;
    bool microphoneMuted_ = false;
    QMenu* menu_ = nullptr;
    QAction* stopVideo_ = nullptr;
    QAction* stopAudio_ = nullptr;
};

} // namespace telmir
