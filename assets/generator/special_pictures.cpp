// The three pictures that message texts name directly: the placeholder shown while a picture
// is being fetched, the picture shown when fetching failed, and the icon at the start of
// notice lines. Their names are fixed by the protocol, so no file can carry them as its
// digest; each file is named by the picture name it stands for (Images/Special/<name>.png)
// and the image cache registers it under that name.
#include "asset_writer.h"
#include "glyphs.h"
#include "pictures.h"
#include "sky_palette.h"

#include <QPainterPath>

namespace {

const QString DownloadPlaceholderName = QStringLiteral("{C0A5F6F0DF3AA55A549DAF001C105552}");
const QString DownloadFailedName = QStringLiteral("{4E16CB00351DC3DCE729E87E97100564}");
const QString NoticeIconName = QStringLiteral("{D2795E8AAFCE7669FAE6A3292B740FA7}");

QImage PictureFrame(bool failed)
{
    QImage image = sky::Canvas({32, 32}, true);
    QPainter painter(&image);
    sky::Prepare(painter);
    painter.setBrush(failed ? QColor(0xf4, 0xf4, 0xf6) : QColor(0xee, 0xf7, 0xff));
    painter.setPen(QPen(failed ? QColor(0xa8, 0xb0, 0xb8) : sky::FieldBorder, 1.2, Qt::DashLine));
    painter.drawRoundedRect(QRectF(1.5, 1.5, 29, 29), 4, 4);
    painter.setOpacity(failed ? 0.35 : 0.55);
    glyph::Picture(painter, QRectF(4, 4, 20, 20));
    painter.setOpacity(1);
    const QRectF badge(15, 15, 16, 16);
    if (failed) {
        sky::DrawBadge(painter, badge, QColor(0xd9, 0x43, 0x3f));
        glyph::Close(painter, badge.adjusted(1, 1, -1, -1), Qt::white);
    } else {
        sky::DrawBadge(painter, badge, QColor(0x2f, 0x86, 0xd6));
        painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawLine(QPointF(23, 18.5), QPointF(23, 26));
        painter.drawPolyline(QPolygonF({{19.8, 22.8}, {23, 26.2}, {26.2, 22.8}}));
    }
    return image;
}

QImage NoticeIcon()
{
    QImage image = sky::Canvas({16, 16}, true);
    QPainter painter(&image);
    sky::Prepare(painter);
    sky::DrawBadge(painter, QRectF(0.5, 0.5, 15, 15), QColor(0x2f, 0x86, 0xd6));
    QPainterPath bell(QPointF(4.2, 11));
    bell.lineTo(QPointF(11.8, 11));
    bell.quadTo(QPointF(10.6, 9.8), QPointF(10.6, 7.6));
    bell.cubicTo(QPointF(10.6, 3.4), QPointF(5.4, 3.4), QPointF(5.4, 7.6));
    bell.quadTo(QPointF(5.4, 9.8), QPointF(4.2, 11));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawPath(bell);
    painter.drawEllipse(QPointF(8, 12.3), 1.3, 1.1);
    return image;
}

} // namespace

void MakeSpecialPictures(TAssetWriter& writer)
{
    const QString folder = QStringLiteral("Images/Special/");
    writer.SavePicture(folder + DownloadPlaceholderName + ".png", PictureFrame(false));
    writer.SavePicture(folder + DownloadFailedName + ".png", PictureFrame(true));
    writer.SavePicture(folder + NoticeIconName + ".png", NoticeIcon());
}
