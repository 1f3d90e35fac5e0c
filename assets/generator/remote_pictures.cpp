// The remote viewer's own pictures (its caption buttons are drawn with the frame):
//   RmtCtlSysCtlColor*.bmp  colour indicator in the title bar, 128 x 27, four 29-pixel
//                           segments at x = 2, 33, 64, 95 for levels 0..3; ...Def shows none lit
//   FSCtlBarColor*.bmp      the full-screen bar's colour part, 190 x 25, segments at x = 8, 53,
//                           98, 143 (41 wide) for levels 0..3
//   FSRCtlBarExit*.bmp      the full-screen bar's exit button, 27 x 25 (190 + 27 = the bar's 217)
//   Dis030.jpg              the information strip, stretchable
#include "asset_writer.h"
#include "glyphs.h"
#include "pictures.h"
#include "sky_palette.h"

#include <QLinearGradient>
#include <QPainterPath>

namespace {

// Captions for the four level segments, indexed by level 0..3; LevelFiles holds the file-name part
// for the same index, so both arrays must keep the same order and four entries, because the loops
// below run i < 4.
const QString LevelNames[] = {QStringLiteral("16色"), QStringLiteral("8位"), QStringLiteral("16位"),
                              QStringLiteral("32位")};
const QString LevelFiles[] = {QStringLiteral("16C"), QStringLiteral("8"), QStringLiteral("16"), QStringLiteral("32")};

// Builds a 3-pixel-radius rounded shape. A lit segment gets an opaque warm vertical gradient, a
// brown outline and a bold dark 11-pixel caption. An unlit segment gets only translucent white
// fill and outline, so the title gradient or bar behind it shows through, with a regular white
// caption.
void DrawLevelSegment(QPainter& painter, const QRectF& area, const QString& caption, bool lit)
{
    QPainterPath shape;
    shape.addRoundedRect(area, 3, 3);
    if (lit) {
        QLinearGradient face(area.topLeft(), area.bottomLeft());
        face.setColorAt(0, QColor(0xff, 0xf4, 0xc8));
        face.setColorAt(1, QColor(0xff, 0xd2, 0x5a));
        painter.fillPath(shape, face);
        painter.setPen(QPen(QColor(0xb2, 0x7a, 0x0e), 1));
        painter.drawPath(shape);
    } else {
        painter.fillPath(shape, QColor(255, 255, 255, 45));
        painter.setPen(QPen(QColor(255, 255, 255, 110), 1));
        painter.drawPath(shape);
    }
    sky::DrawCenteredText(painter, area, caption, lit ? QColor(0x5a, 0x38, 0x00) : Qt::white, 11, lit);
}

// No segment is lit when `level` matches no index; -1 gives the ...Def picture. Segment i starts
// at 2.5 + 31i and is 28 wide, so i = 3 spans 95.5 to 123.5, inside the 128 width. The half-pixel
// starts put the 1-pixel outlines on pixel centres.
QImage TitleIndicator(int level)
{
    QImage image = sky::Canvas({128, 27});
    QPainter painter(&image);
    sky::Prepare(painter);
    // Uses FillTitle's default 27-row height, so the gradient rows match a 27-high title bar.
    sky::FillTitle(painter, QRectF(0, 0, 128, 27));
    // Row 0 takes the frame edge colour and row 1 a translucent white highlight over the gradient.
    painter.fillRect(QRectF(0, 0, 128, 1), sky::FrameEdge);
    painter.fillRect(QRectF(0, 1, 128, 1), QColor(255, 255, 255, 70));
    for (int i = 0; i < 4; ++i)
        DrawLevelSegment(painter, QRectF(2.5 + i * 31, 5.5, 28, 17), LevelNames[i], i == level);
    return image;
}

// Extends the rounded rectangle 10 pixels past each side that should stay square, and 10 above the
// top, so only the chosen bottom corners show rounding. Its bottom lands at top + height - 0.5,
// the centre of the last row. For the 190 colour part (left rounded), x runs 0.5 to 200. For the
// 27 exit part (right rounded), x runs -10 to 26.5, so the two pieces form one bar with two
// rounded corners.
void FillFullScreenBar(QPainter& painter, const QRectF& area, bool roundLeft, bool roundRight)
{
    QPainterPath shape;
    shape.addRoundedRect(QRectF(roundLeft ? area.left() + 0.5 : area.left() - 10, area.top() - 10,
                                area.width() + (roundLeft ? -0.5 : 10) + (roundRight ? -0.5 : 10), area.height() + 9.5),
                         6, 6);
    QLinearGradient face(area.topLeft(), area.bottomLeft());
    face.setColorAt(0, sky::TitleMiddle);
    face.setColorAt(1, sky::TitleBottom.darker(110));
    painter.fillPath(shape, face);
    painter.setPen(QPen(sky::FrameEdge, 1));
    painter.drawPath(shape);
}

QImage FullScreenColours(int level)
{
    QImage image = sky::Canvas({190, 25});
    QPainter painter(&image);
    sky::Prepare(painter);
    image.fill(QColor(0x20, 0x20, 0x20)); // the remote screen shows around the bar's corners
    FillFullScreenBar(painter, QRectF(0, 0, 190, 25), true, false);
    for (int i = 0; i < 4; ++i)
        DrawLevelSegment(painter, QRectF(8.5 + i * 45, 4.5, 40, 16), LevelNames[i], i == level);
    return image;
}

QImage FullScreenExit(bool hot)
{
    QImage image = sky::Canvas({27, 25});
    QPainter painter(&image);
    sky::Prepare(painter);
    image.fill(QColor(0x20, 0x20, 0x20));
    FillFullScreenBar(painter, QRectF(0, 0, 27, 25), false, true);
    // The hot exit button uses the red danger glow behind the white close glyph.
    if (hot)
        sky::DrawTitleGlow(painter, QRectF(2, 3, 21, 18), true);
    glyph::Close(painter, QRectF(4.5, 4, 16, 16), Qt::white);
    return image;
}

// No Prepare is needed because only axis-aligned rectangles are filled. Every column is identical,
// a vertical panel gradient over 24 rows plus a PanelLine bottom row, so stretching it
// horizontally keeps its look.
QImage InformationStrip()
{
    QImage image = sky::Canvas({16, 24});
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 0, 24);
    gradient.setColorAt(0, sky::PanelTop);
    gradient.setColorAt(1, sky::PanelBottom);
    painter.fillRect(image.rect(), gradient);
    painter.fillRect(QRect(0, 23, 16, 1), sky::PanelLine);
    return image;
}

} // namespace

// Writes nine pictures: the unlit title indicator, a title indicator and a full-screen colour part
// for each level, and the exit button in its plain and hot states. Each level's file name is built
// from LevelFiles[level].
void MakeRemotePictures(TAssetWriter& writer)
{
    writer.SavePicture(SkinFolder + "RmtCtlSysCtlColorDef.bmp", TitleIndicator(-1));
    for (int level = 0; level < 4; ++level) {
        writer.SavePicture(SkinFolder + "RmtCtlSysCtlColor" + LevelFiles[level] + ".bmp", TitleIndicator(level));
        writer.SavePicture(SkinFolder + "FSCtlBarColor" + LevelFiles[level] + ".bmp", FullScreenColours(level));
    }
    writer.SavePicture(SkinFolder + "FSRCtlBarExit.bmp", FullScreenExit(false));
    writer.SavePicture(SkinFolder + "FSRCtlBarExitHot.bmp", FullScreenExit(true));
    writer.SavePicture(SkinFolder + "Dis030.jpg", InformationStrip());
}
