#include "info_area.h"

#include "widgets/skin_picture.h"

#include <QHBoxLayout>

namespace telmir {

InfoArea::InfoArea(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Image_InfoArea"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        QStringLiteral("#Image_InfoArea { background: #fff8d6; border: 1px solid #e6cf7a; border-radius: 3px; }"));
    Image_InfoIco = new QLabel(this);
    Image_InfoIco->setFixedSize(16, 16);
    Lab_SmallInfo = new QLabel(this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 3, 6, 3);
    layout->setSpacing(6);
    layout->addWidget(Image_InfoIco);
    layout->addWidget(Lab_SmallInfo, 1);

    hideInfoTimer = new QTimer(this);
    hideInfoTimer->setInterval(1000);
    connect(hideInfoTimer, &QTimer::timeout, this, &InfoArea::hideInfoTimerTimer);
    hide();
}

void InfoArea::showInfo(const QString& text, int icon, bool autoHide)
{
    icon_ = icon;
    const QPixmap picture = loadSkinPixmap(QStringLiteral("Info%1.png").arg(icon));
    if (!picture.isNull())
        Image_InfoIco->setPixmap(picture);
    Lab_SmallInfo->setText(text);
    Lab_SmallInfo->setToolTip(text);
    ticksLeft_ = HideTicks;
    if (autoHide)
        hideInfoTimer->start();
    else
        hideInfoTimer->stop();
    show();
}

void InfoArea::hideInfo()
{
    hideInfoTimer->stop();
    hide();
}

void InfoArea::hideInfoTimerTimer()
{
    if (--ticksLeft_ <= 0)
        hideInfo();
}

} // namespace telmir
