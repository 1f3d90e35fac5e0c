/*
 * Builds the video chat pane: a large and a small picture area with name labels, save, swap and
 * menu buttons, speaker and microphone sliders with mute icons, and accept and refuse buttons. The
 * session's picture callbacks run on other threads. They reach the pane only through a mailbox
 * whose pane pointer, guarded by its mutex, the destructor clears, and each picture is queued onto
 * the pane's thread. Destroying the pane calls endSession, so closing the pane ends the session.
 * The volume widgets act directly on the system mixer through short-lived VolumeMixer objects.
 */
#include "media_pane.h"

#include "codec/share.h"
#include "media/media_session.h"
#include "media/volume_mixer.h"
#include "widgets/click_label.h"
#include "widgets/skin_image.h"
#include "widgets/plain_text.h"

#include <QCursor>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QSlider>

namespace telmir {

namespace {

QLabel* pictureArea(QWidget* parent, const QRect& place, const QString& background)
{
    auto* label = new QLabel(parent);
    label->setGeometry(place);
    label->setAlignment(Qt::AlignCenter);
    // Any pixmap is stretched to the label, so the skin background and decoded pictures fill the
    // same area.
    label->setScaledContents(true);
    const QString file = skinFile(background);
    if (QFileInfo::exists(file))
        label->setPixmap(QPixmap(file));
    else
        label->setStyleSheet(QStringLiteral("background: #1c2a3a;"));
    return label;
}

ClickLabel* textButton(const QString& text, const QString& hint, QWidget* parent)
{
    auto* label = new ClickLabel(parent);
    label->setText(text);
    label->setToolTip(hint);
    label->setCursor(Qt::PointingHandCursor);
    return label;
}

QSlider* volumeSlider(QWidget* parent, int x, int y)
{
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setGeometry(x, y, 185, 22);
    // The range matches VolumeMixer's 0..65535 scale, so slider values pass straight to setVolume;
    // a page step of 8192 is one eighth of it.
    slider->setRange(0, 65535);
    slider->setPageStep(8192);
    return slider;
}

} // namespace

MediaPane::MediaPane(MediaSession& session, const QString& peerName, const QString& ownName,
                     std::function<void()> endSession, QWidget* parent)
    : QWidget(parent), session_(session), endSession_(std::move(endSession))
{
    setObjectName(QStringLiteral("frmMedia"));
    setFixedSize(PaneWidth, PaneHeight);
    build(peerName, ownName);
    // Pictures arrive on the decoding threads and are shown on the user-interface thread. The
    // callbacks are set before the session starts any thread and never changed afterwards.
    mailbox_->pane = this;
    // Two callbacks: peer true for the peer's pictures, false for the own preview.
    for (const bool peer : {true, false}) {
        (peer ? session_.onPeerPicture : session_.onOwnPicture) = [mailbox = mailbox_, peer](const QImage& image) {
            // The lock covers both the check and the queuing, so the destructor cannot clear the
            // pointer between them.
            std::lock_guard lock(mailbox->mutex);
            if (MediaPane* pane = mailbox->pane)
                QMetaObject::invokeMethod(
                    pane, [pane, image, peer] { pane->picture(image, peer); }, Qt::QueuedConnection);
        };
    }
}

MediaPane::~MediaPane()
{
    {
        std::lock_guard lock(mailbox_->mutex);
        // From here on no new picture is queued to this pane.
        mailbox_->pane = nullptr;
    }
    // Runs last, after pictures have stopped reaching the pane.
    if (endSession_)
        endSession_();
}

void MediaPane::build(const QString& peerName, const QString& ownName)
{
    auto* video = new QWidget(this);
    // 258 is the 240-pixel picture plus the 18-pixel bar below it.
    video->setGeometry(7, 4, 320, 258);
    large_ = pictureArea(video, QRect(0, 0, 320, 240), QStringLiteral("Dis040.jpg"));
    auto* bar = new QWidget(video);
    bar->setGeometry(0, 240, 320, 18);
    bar->setStyleSheet(QStringLiteral("background: #d6e6f6;"));
    largeName_ = new QLabel(peerName, bar);
    makePlainText(largeName_);
    largeName_->setGeometry(4, 0, 180, 18);
    save_ = textButton(QStringLiteral("保存"), QStringLiteral("保存图像"), bar);
    save_->setGeometry(200, 0, 36, 18);
    swap_ = textButton(QStringLiteral("切换"), QStringLiteral("切换视频对象"), bar);
    swap_->setGeometry(240, 0, 36, 18);
    menuButton_ = textButton(QStringLiteral("菜单"), QStringLiteral("控制菜单"), bar);
    menuButton_->setGeometry(280, 0, 36, 18);

    auto* controls = new QWidget(this);
    // A 97-pixel strip placed 10 pixels above the pane's bottom edge.
    controls->setGeometry(0, PaneHeight - 97 - 10, PaneWidth, 97);
    speakerIcon_ = new ClickLabel(controls);
    speakerIcon_->setGeometry(18, 6, 16, 16);
    speakerIcon_->setToolTip(QStringLiteral("音量控制"));
    microphoneIcon_ = new ClickLabel(controls);
    microphoneIcon_->setGeometry(17, 34, 16, 16);
    microphoneIcon_->setToolTip(QStringLiteral("麦克风控制"));
    speaker_ = volumeSlider(controls, 41, 3);
    microphone_ = volumeSlider(controls, 41, 30);
    connectVolume();
    accept_ = textButton(QStringLiteral("接受"), QString(), controls);
    accept_->setGeometry(159, 64, 32, 18);
    close_ = textButton(QStringLiteral("拒绝"), QString(), controls);
    close_->setGeometry(195, 64, 32, 18);

    auto* smallPanel = new QWidget(controls);
    smallPanel->setGeometry(244, 2, 82, 79);
    small_ = pictureArea(smallPanel, QRect(0, 0, 82, 62), QStringLiteral("Dis045.jpg"));
    smallName_ = new QLabel(ownName, smallPanel);
    makePlainText(smallName_);
    smallName_->setGeometry(0, 62, 82, 17);
    smallName_->setAlignment(Qt::AlignCenter);

    menu_ = new QMenu(this);
    stopVideo_ = menu_->addAction(QStringLiteral("停止发送视频"));
    stopVideo_->setCheckable(true);
    stopAudio_ = menu_->addAction(QStringLiteral("停止发送声音"));
    stopAudio_->setCheckable(true);
    menu_->addSeparator();
    menu_->addAction(QStringLiteral("设备属性"))->setEnabled(false); // the test pattern has no properties

    // The side that started the session has nothing to accept, so the refuse button becomes a
    // cancel button.
    if (session_.initiator()) {
        accept_->hide();
        close_->setText(QStringLiteral("取消"));
    }
    // After accepting, the same pane offers only cancel.
    connect(accept_, &ClickLabel::clicked, this, [this] {
        accept_->hide();
        close_->setText(QStringLiteral("取消"));
        session_.accept();
    });
    connect(close_, &ClickLabel::clicked, this, [this] { session_.close(); });
    connect(swap_, &ClickLabel::clicked, this, &MediaPane::swapPictures);
    connect(save_, &ClickLabel::clicked, this, &MediaPane::savePicture);
    connect(menuButton_, &ClickLabel::clicked, this, [this] { menu_->popup(QCursor::pos()); });
    // A checked entry means stop sending, so the flag is inverted.
    connect(stopVideo_, &QAction::toggled, this, [this](bool checked) { session_.setSendVideo(!checked); });
}

void MediaPane::connectVolume()
{
    const VolumeMixer mixer;
    if (!mixer.available()) {
        // No sound card: the controls say so instead of acting.
        for (QWidget* control :
             std::initializer_list<QWidget*> {speaker_, microphone_, speakerIcon_, microphoneIcon_}) {
            control->setEnabled(false);
            control->setToolTip(QStringLiteral("没有找到声卡"));
        }
        // The icons are still drawn, in their unmuted state.
        showMuteIcons();
        return;
    }
    // The values are set before valueChanged is connected, so loading them does not write them
    // back to the mixer.
    speaker_->setValue(mixer.volume(VolumeMixer::Speaker));
    microphone_->setValue(mixer.volume(VolumeMixer::Microphone));
    speakerMuted_ = mixer.muted(VolumeMixer::Speaker);
    microphoneMuted_ = mixer.muted(VolumeMixer::Microphone);
    showMuteIcons();
    connect(speaker_, &QSlider::valueChanged, this,
            [](int value) { VolumeMixer().setVolume(VolumeMixer::Speaker, value); });
    connect(microphone_, &QSlider::valueChanged, this,
            [](int value) { VolumeMixer().setVolume(VolumeMixer::Microphone, value); });
    connect(speakerIcon_, &ClickLabel::clicked, this, [this] {
        // The local state is flipped and drawn first, then written; it is not read back from the
        // mixer.
        speakerMuted_ = !speakerMuted_;
        showMuteIcons();
        VolumeMixer().setMuted(VolumeMixer::Speaker, speakerMuted_);
    });
    connect(microphoneIcon_, &ClickLabel::clicked, this, [this] {
        microphoneMuted_ = !microphoneMuted_;
        showMuteIcons();
        VolumeMixer().setMuted(VolumeMixer::Microphone, microphoneMuted_);
    });
}

// Small drawn icons: a speaker and a microphone, struck through when muted.
void MediaPane::showMuteIcons()
{
    auto icon = [](bool microphone, bool muted) {
        // 16 × 16 to match the icon labels' size.
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x2f, 0x6e, 0xb5));
        if (microphone) {
            painter.drawRoundedRect(QRectF(5.5, 1, 5, 9), 2.5, 2.5);
            painter.drawRect(QRectF(7.5, 10, 1, 4));
            painter.drawRect(QRectF(5, 14, 6, 1));
        } else {
            painter.drawRect(QRectF(2, 5.5, 3, 5));
            painter.drawPolygon(QPolygonF({QPointF(5, 5.5), QPointF(10, 1.5), QPointF(10, 14.5), QPointF(5, 10.5)}));
        }
        if (muted) {
            painter.setPen(QPen(QColor(0xd0, 0x20, 0x20), 2));
            painter.drawLine(QPointF(2, 14), QPointF(14, 2));
        }
        return pixmap;
    };
    speakerIcon_->setPixmap(icon(false, speakerMuted_));
    microphoneIcon_->setPixmap(icon(true, microphoneMuted_));
}

void MediaPane::picture(const QImage& image, bool peer)
{
    // Peer pictures still queued after the session stopped running are dropped; the own preview is
    // still shown.
    if (peer && !session_.running())
        return;
    // Unswapped, peer pictures go to the large area and own pictures to the small one; swapped,
    // the other way round.
    QLabel* target = (peer != session_.swapped()) ? large_ : small_;
    target->setPixmap(QPixmap::fromImage(image));
}

void MediaPane::swapPictures()
{
    // The session's flag changes where later pictures go, and names and current pixmaps are
    // swapped at once so the view changes without waiting for the next picture.
    session_.swap();
    const QString large = largeName_->text();
    largeName_->setText(smallName_->text());
    smallName_->setText(large);
    const QPixmap largePicture = large_->pixmap();
    large_->setPixmap(small_->pixmap());
    small_->setPixmap(largePicture);
}

void MediaPane::savePicture()
{
    // Saves whatever the large area shows, which is the skin background before any picture
    // arrives.
    const QImage image = large_->pixmap().toImage();
    if (image.isNull())
        return;
    const QString file = QFileDialog::getSaveFileName(this, QStringLiteral("保存图片"), settings.defaultSaveDir,
                                                      QStringLiteral("JPEG图片 (*.jpg)"));
    if (file.isEmpty())
        return;
    // Adds .jpg when the name has no suffix; the data is written as JPEG whatever the suffix.
    image.save(QFileInfo(file).suffix().isEmpty() ? file + QStringLiteral(".jpg") : file, "JPG");
}

} // namespace telmir
