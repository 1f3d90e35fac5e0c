/*
 * Builds the chat window's information bar and runs its auto-hide. showInfo sets the icon and
 * text, resets the countdown, and starts or stops a one-second timer. Each timeout calls
 * countDownHide, which hides the bar once the count runs out.
 */
#include "info_area.h"

#include "widgets/skin_image.h"
#include "widgets/plain_text.h"

#include <QHBoxLayout>

namespace telmir {

InfoArea::InfoArea(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("infoArea"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#infoArea { background: #fff8d6; border: 1px solid #e6cf7a; border-radius: 3px; }"));
    infoIcon_ = new QLabel(this);
    infoIcon_->setFixedSize(16, 16);
    infoText_ = new QLabel(this);
    makePlainText(infoText_); // notices quote what peers sent
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 3, 6, 3);
    layout->setSpacing(6);
    layout->addWidget(infoIcon_);
    layout->addWidget(infoText_, 1);

    hideTimer_ = new QTimer(this);
    hideTimer_->setInterval(1000);
    connect(hideTimer_, &QTimer::timeout, this, &InfoArea::countDownHide);
    hide();
}

void InfoArea::showInfo(const QString& text, int icon, bool autoHide)
{
    icon_ = icon;
    // The picture is chosen by icon number, so icon 2 loads "Info2.png". If the file does not
    // load, the previous pixmap stays.
    const QPixmap picture = loadSkinPixmap(QStringLiteral("Info%1.png").arg(icon));
    if (!picture.isNull())
        infoIcon_->setPixmap(picture);
    infoText_->setText(text);
    infoText_->setToolTip(plainToolTip(text));
    // The countdown is reset before the timer starts, so a notice shown during a running countdown
    // gets its full five ticks.
    ticksLeft_ = HideTicks;
    if (autoHide)
        hideTimer_->start();
    else
        hideTimer_->stop();
    show();
}

void InfoArea::hideInfo()
{
    hideTimer_->stop();
    hide();
}

void InfoArea::countDownHide()
{
    // With HideTicks at 5, the fifth timeout brings the count from 1 to 0 and hides the bar.
    // hideInfo also stops the timer, so no tick follows.
    if (--ticksLeft_ <= 0)
        hideInfo();
}

} // namespace telmir
