// The 16 x 16 icon lists of the program, one PNG per entry, named by list and index:
//   Status0..3   status icons in status order: online, away, invisible, offline (tray entry 0 too)
//   TrayFlash1..2  the two frames of the tray animation that signals a waiting message
//   Tree0..7     contact-tree pictures in the image-list order the main window sets: group
//                collapsed, group expanded, man online, man offline, man away, woman online,
//                woman offline, woman away
//   Info0..4     chat information bar: information, success, warning, error, question
//   Media0..3    audio/video controls: speaker off, speaker on, microphone off, microphone on
// and the program icon (Telmir.ico with 16, 24, 32, 48 and 256 pixel entries, Telmir.png).
// The desktop's menu icon is a separate set, hicolor/<size>x<size>/apps/telmir.png.
#include "asset_writer.h"
#include "glyphs.h"
#include "pictures.h"
#include "sky_palette.h"

#include <QPainterPath>
#include <QPolygonF>
#include <functional>

namespace {

QImage Icon(const std::function<void(QPainter&)>& draw, int size = 16)
{
    QImage image = sky::Canvas({size, size}, true);
    QPainter painter(&image);
    sky::Prepare(painter);
    draw(painter);
    return image;
}

QImage Greyed(const QImage& image, double opacity)
{
    QImage grey = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < grey.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(grey.scanLine(y));
        for (int x = 0; x < grey.width(); ++x) {
            const int level = qMin(255, qGray(line[x]) + 30);
            line[x] = qRgba(level, level, level, int(qAlpha(line[x]) * opacity));
        }
    }
    return grey;
}

// A little clock in the bottom-right corner: the "away" mark.
void AwayBadge(QPainter& painter)
{
    glyph::Clock(painter, QRectF(7.5, 7.5, 9, 9), QColor(0xff, 0xcf, 0x4a), QColor(0x8a, 0x5a, 0x00));
}

QImage StatusIcon(int status)
{
    switch (status) {
    case 0:
        return Icon([](QPainter& p) { glyph::Logo(p, QRectF(0, 0, 16, 16)); });
    case 1:
        return Icon([](QPainter& p) {
            glyph::Logo(p, QRectF(0, 0, 16, 16));
            AwayBadge(p);
        });
    case 2: {
        QImage faded = Icon([](QPainter& p) {
            p.setOpacity(0.45);
            glyph::Logo(p, QRectF(0, 0, 16, 16));
        });
        QPainter painter(&faded);
        sky::Prepare(painter);
        painter.setPen(QPen(QColor(0x6d, 0x86, 0x9c), 1.4, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QPointF(8, 8), 6.8, 6.8);
        return faded;
    }
    default:
        return Greyed(Icon([](QPainter& p) { glyph::Logo(p, QRectF(0, 0, 16, 16)); }), 0.9);
    }
}

QImage TrayFlash(int frame)
{
    return Icon([frame](QPainter& p) {
        if (frame == 1) {
            glyph::Envelope(p, QRectF(0, 1, 16, 16), Qt::white, QColor(0x1f, 0x5c, 0x99));
            return;
        }
        glyph::Envelope(p, QRectF(0, 0, 16, 16), QColor(0xff, 0xf1, 0xb8), QColor(0xb0, 0x74, 0x10));
        glyph::Star(p, QRectF(8, -1, 9, 9), sky::Sun, QColor(0xb0, 0x74, 0x10));
    });
}

QImage TreeIcon(int index)
{
    switch (index) {
    case 0:
        return Icon([](QPainter& p) { glyph::Arrow(p, QRectF(1, 0, 16, 16), sky::SoftInk, glyph::TDirection::Right); });
    case 1:
        return Icon([](QPainter& p) { glyph::Arrow(p, QRectF(0, 1, 16, 16), sky::Ink, glyph::TDirection::Down); });
    default: {
        const bool female = index >= 5;
        const int state = (index - 2) % 3; // 0 online, 1 offline, 2 away
        return Icon([female, state](QPainter& p) {
            glyph::Person(p, QRectF(0, 0, 16, 16), female, state == 1);
            if (state == 2)
                AwayBadge(p);
        });
    }
    }
}

void Mark(QPainter& painter, int kind)
{
    painter.setPen(QPen(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    switch (kind) {
    case 0: // i
        painter.drawLine(QPointF(8, 7.2), QPointF(8, 11.8));
        painter.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap));
        painter.drawPoint(QPointF(8, 4.4));
        break;
    case 1: // check
        painter.drawPolyline(QPolygonF({{4.6, 8.2}, {7.0, 10.6}, {11.4, 5.6}}));
        break;
    case 2: // !
        painter.drawLine(QPointF(8, 4.2), QPointF(8, 8.8));
        painter.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap));
        painter.drawPoint(QPointF(8, 11.8));
        break;
    case 3: // x
        painter.drawLine(QPointF(5.4, 5.4), QPointF(10.6, 10.6));
        painter.drawLine(QPointF(10.6, 5.4), QPointF(5.4, 10.6));
        break;
    default: { // ?
        QPainterPath hook;
        hook.moveTo(5.8, 6.0);
        hook.cubicTo(5.8, 3.4, 10.4, 3.4, 10.4, 6.0);
        hook.cubicTo(10.4, 7.8, 8.0, 7.8, 8.0, 9.6);
        painter.drawPath(hook);
        painter.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap));
        painter.drawPoint(QPointF(8, 12.4));
    }
    }
}

QImage InfoIcon(int index)
{
    static const QColor colours[] = {QColor(0x2f, 0x86, 0xd6), QColor(0x3f, 0xaa, 0x4a), QColor(0xf0, 0xa0, 0x1c),
                                     QColor(0xd9, 0x43, 0x3f), QColor(0x5a, 0x7f, 0xc8)};
    return Icon([index](QPainter& p) {
        sky::DrawBadge(p, QRectF(0.5, 0.5, 15, 15), colours[index]);
        Mark(p, index);
    });
}

QImage MediaIcon(int index)
{
    return Icon([index](QPainter& p) {
        if (index < 2)
            glyph::Speaker(p, QRectF(0, 0, 16, 16), sky::Accent, index == 1);
        else
            glyph::Microphone(p, QRectF(0, 0, 16, 16), sky::Accent, index == 3);
    });
}

} // namespace

void MakeIconPictures(TAssetWriter& writer)
{
    for (int status = 0; status < 4; ++status)
        writer.SavePicture(SkinFolder + QStringLiteral("Status%1.png").arg(status), StatusIcon(status));
    for (int frame = 1; frame <= 2; ++frame)
        writer.SavePicture(SkinFolder + QStringLiteral("TrayFlash%1.png").arg(frame), TrayFlash(frame));
    for (int index = 0; index < 8; ++index)
        writer.SavePicture(SkinFolder + QStringLiteral("Tree%1.png").arg(index), TreeIcon(index));
    for (int index = 0; index < 5; ++index)
        writer.SavePicture(SkinFolder + QStringLiteral("Info%1.png").arg(index), InfoIcon(index));
    for (int index = 0; index < 4; ++index)
        writer.SavePicture(SkinFolder + QStringLiteral("Media%1.png").arg(index), MediaIcon(index));

    QList<QImage> programIcon;
    for (int size : {16, 24, 32, 48, 256})
        programIcon.append(Icon([size](QPainter& p) { glyph::Logo(p, QRectF(0, 0, size, size)); }, size));
    writer.SaveBytes(SkinFolder + "Telmir.ico", EncodeIconFile(programIcon));
    writer.SavePicture(SkinFolder + "Telmir.png", programIcon[3]);
}

void MakeDesktopIcons(TAssetWriter& writer)
{
    // Drawn at each size rather than scaled, so the small ones stay sharp.
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512})
        writer.SavePicture(QStringLiteral("hicolor/%1x%1/apps/telmir.png").arg(size),
                           Icon([size](QPainter& p) { glyph::Logo(p, QRectF(0, 0, size, size)); }, size));
}
