#include "info_area.h"

#include "widgets/skin_picture.h"

#include <QHBoxLayout>

TInfoArea::TInfoArea(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Image_InfoArea"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#Image_InfoArea { background: #fff8d6; border: 1px solid #e6cf7a; border-radius: 3px; }"));
    Image_InfoIco = new QLabel(this);
    Image_InfoIco->setFixedSize(16, 16);
    Lab_SmallInfo = new QLabel(this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 3, 6, 3);
    layout->setSpacing(6);
    layout->addWidget(Image_InfoIco);
    layout->addWidget(Lab_SmallInfo, 1);

    HideInfoTimer = new QTimer(this);
    HideInfoTimer->setInterval(1000);
    connect(HideInfoTimer, &QTimer::timeout, this, &TInfoArea::HideInfoTimerTimer);
    hide();
}

void TInfoArea::ShowInfo(const QString& text, int icon, bool autoHide)
{
    icon_ = icon;
    const QPixmap picture = LoadSkinPixmap(QStringLiteral("Info%1.png").arg(icon));
    if (!picture.isNull())
        Image_InfoIco->setPixmap(picture);
    Lab_SmallInfo->setText(text);
    Lab_SmallInfo->setToolTip(text);
    ticksLeft_ = HideTicks;
    if (autoHide)
        HideInfoTimer->start();
    else
        HideInfoTimer->stop();
    show();
}

void TInfoArea::HideInfo()
{
    HideInfoTimer->stop();
    hide();
}

void TInfoArea::HideInfoTimerTimer()
{
    if (--ticksLeft_ <= 0)
        HideInfo();
}
