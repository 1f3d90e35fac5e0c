// The audio/video pane's backgrounds: the large picture (320 x 240), the small picture
// (82 x 62) and the bar under the large picture (320 x 18) whose three buttons sit at
// x = 256, 278 and 300 (20 wide each): save picture, swap pictures, menu. VideoBar01 shows
// none lit; 02, 03 and 04 light one of them while the pointer is over it.
#include "asset_writer.h"
#include "glyphs.h"
#include "pictures.h"
#include "sky_palette.h"

#include <QLinearGradient>
#include <QRadialGradient>

namespace {

QImage VideoBackground(QSize size)
{
    QImage image = sky::Canvas(size);
    QPainter painter(&image);
    sky::Prepare(painter);
    QRadialGradient gradient(size.width() / 2.0, size.height() / 2.0, size.width() * 0.7);
    gradient.setColorAt(0, QColor(0x2a, 0x5a, 0x8a));
    gradient.setColorAt(1, QColor(0x0e, 0x26, 0x42));
    painter.fillRect(image.rect(), gradient);
    const double side = size.height() * 0.4;
    painter.setOpacity(0.35);
    glyph::Camera(painter, QRectF((size.width() - side) / 2, (size.height() - side) / 2, side, side),
                  QColor(0xb8, 0xdc, 0xfa));
    return image;
}

QImage VideoBar(int lit)
{
    QImage image = sky::Canvas({320, 18});
    QPainter painter(&image);
    sky::Prepare(painter);
    QLinearGradient gradient(0, 0, 0, 18);
    gradient.setColorAt(0, QColor(0x4a, 0x8f, 0xd0));
    gradient.setColorAt(1, QColor(0x25, 0x63, 0x9f));
    painter.fillRect(image.rect(), gradient);
    painter.fillRect(QRect(0, 0, 320, 1), QColor(255, 255, 255, 80));
    for (int button = 0; button < 3; ++button) {
        const QRectF area(256 + button * 22, 0, 20, 18);
        if (button == lit)
            sky::DrawTitleGlow(painter, area.adjusted(0, 1, 0, -1), false);
        const QRectF box(area.center().x() - 7, area.center().y() - 7, 14, 14);
        if (button == 0)
            glyph::Disk(painter, box, Qt::white);
        else if (button == 1)
            glyph::Swap(painter, box, Qt::white);
        else
            glyph::Menu(painter, box, Qt::white);
    }
    return image;
}

} // namespace

void MakeMediaPictures(TAssetWriter& writer)
{
    writer.SavePicture(SkinFolder + "Dis040.jpg", VideoBackground({320, 240}));
    writer.SavePicture(SkinFolder + "Dis045.jpg", VideoBackground({82, 62}));
    for (int lit = -1; lit < 3; ++lit)
        writer.SavePicture(SkinFolder + QStringLiteral("VideoBar0%1.jpg").arg(lit + 2), VideoBar(lit));
}
