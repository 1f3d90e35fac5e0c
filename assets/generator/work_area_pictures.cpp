// The chat window's pictures: the side work area (card borders 148 pixels wide for the card
// alone, 338 for session pages; tabs; the show/hide strip), the default avatar, and the
// chat window's tool, session and send buttons.
#include "asset_writer.h"
#include "glyphs.h"
#include "pictures.h"
#include "sky_palette.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>
#include <functional>

namespace {

constexpr int CardWidth = 148;    // work area 160 less 12
constexpr int SessionWidth = 338; // work area 350 less 12
// Heights of the card top and bottom border pieces; both card widths use them.
constexpr int BorderTopHeight = 8;
constexpr int BorderDownHeight = 26;

// The Body fill shows outside the rounding. The shape runs 10 rows below the 8-row piece, so only
// the top corners round and the bottom is cut open. Session pieces use the title blues with the
// frame edge colour; card pieces use lighter blues with FieldBorder. The gradient spans the 8
// rows.
QImage CardTop(int width, bool session)
{
    QImage image = sky::Canvas({width, BorderTopHeight});
    QPainter painter(&image);
    sky::Prepare(painter);
    image.fill(sky::Body);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(0.5, 0.5, width - 1, BorderTopHeight + 10), 5, 5);
    QLinearGradient gradient(0, 0, 0, BorderTopHeight);
    gradient.setColorAt(0, session ? sky::TitleMiddle : QColor(0xb9, 0xdc, 0xf7));
    gradient.setColorAt(1, session ? sky::TitleBottom : QColor(0x95, 0xc8, 0xf0));
    painter.fillPath(shape, gradient);
    painter.setPen(QPen(session ? sky::FrameEdge : sky::FieldBorder, 1));
    painter.drawPath(shape);
    return image;
}

// The shape starts 10 rows above the piece and ends at -10 + 35.5 = 25.5, the centre of the last
// row, so only the bottom corners round. Row 0 is then overwritten with PanelLine from x 1 to
// width - 2, leaving the side outline pixels.
QImage CardBottom(int width)
{
    QImage image = sky::Canvas({width, BorderDownHeight});
    QPainter painter(&image);
    sky::Prepare(painter);
    image.fill(sky::Body);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(0.5, -10, width - 1, BorderDownHeight + 9.5), 5, 5);
    QLinearGradient gradient(0, 0, 0, BorderDownHeight);
    gradient.setColorAt(0, sky::PanelTop);
    gradient.setColorAt(1, sky::PanelBottom);
    painter.fillPath(shape, gradient);
    painter.setPen(QPen(sky::FieldBorder, 1));
    painter.drawPath(shape);
    painter.fillRect(QRectF(1, 0, width - 2, 1), sky::PanelLine);
    return image;
}

// The shape is 30 tall on a 21-row piece, so only the top corners round and the bottom stays open.
// The highlight at y 1.5 runs from 4 to 60, clearing the 4-radius corners.
QImage Tab(bool active)
{
    QImage image = sky::Canvas({64, 21});
    QPainter painter(&image);
    sky::Prepare(painter);
    image.fill(Qt::white); // the tab bar lies on the white work panel
    QPainterPath shape;
    shape.addRoundedRect(QRectF(0.5, 0.5, 63, 30), 4, 4);
    QLinearGradient gradient(0, 0, 0, 21);
    gradient.setColorAt(0, active ? sky::TitleTop : QColor(0xb3, 0xd1, 0xea));
    gradient.setColorAt(0.5, active ? sky::TitleMiddle : QColor(0x9a, 0xbf, 0xdf));
    gradient.setColorAt(1, active ? sky::TitleBottom : QColor(0x86, 0xb0, 0xd5));
    painter.fillPath(shape, gradient);
    painter.setPen(QPen(active ? sky::FrameEdge : QColor(0x6f, 0x9c, 0xc4), 1));
    painter.drawPath(shape);
    painter.setPen(QPen(QColor(255, 255, 255, 90), 1));
    painter.drawLine(QPointF(4, 1.5), QPointF(60, 1.5));
    return image;
}

// The strip between the history and the work area; the arrow shows what a click does.
QImage PanelToggle(bool workAreaVisible)
{
    // The 16-pixel arrow box at (-3.5, 20) is centred on (4.5, 28), the middle of the 9 × 56
    // strip. A visible work area gets a right arrow (Indent.bmp); a hidden one gets a left arrow
    // (Expand.bmp).
    QImage image = sky::Canvas({9, 56});
    QPainter painter(&image);
    sky::Prepare(painter);
    image.fill(sky::Body);
    QLinearGradient gradient(0, 0, 9, 0);
    gradient.setColorAt(0, QColor(0xd2, 0xe7, 0xf8));
    gradient.setColorAt(1, QColor(0xb6, 0xd8, 0xf4));
    painter.setBrush(gradient);
    painter.setPen(QPen(sky::FieldBorder, 1));
    painter.drawRoundedRect(QRectF(0.5, 0.5, 8, 55), 3, 3);
    glyph::Arrow(painter, QRectF(-3.5, 20, 16, 16), sky::Ink,
                 workAreaVisible ? glyph::TDirection::Right : glyph::TDirection::Left);
    return image;
}

// The radial backdrop is centred up-left with a radius of 110, so it reaches every corner. The
// clouds start at x -10 and end at x 106, so the canvas cuts them. The body path starts and ends
// at y 98, below the 96-row canvas, so its bottom edge never shows. The head spans y 19 to 57,
// above the shoulders at 60. Both shapes get a 2-pixel translucent white outline.
QImage DefaultAvatar()
{
    QImage image = sky::Canvas({96, 96});
    QPainter painter(&image);
    sky::Prepare(painter);
    QRadialGradient backdrop(34, 24, 110);
    backdrop.setColorAt(0, QColor(0xe9, 0xf6, 0xff));
    backdrop.setColorAt(1, QColor(0x9f, 0xcf, 0xf2));
    painter.fillRect(image.rect(), backdrop);
    // A soft cloud behind the figure.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 120));
    painter.drawPath(sky::Cloud(QRectF(-10, 52, 60, 34)));
    painter.drawPath(sky::Cloud(QRectF(46, 50, 60, 36)));

    QLinearGradient figure(0, 18, 0, 96);
    figure.setColorAt(0, QColor(0x7f, 0xb8, 0xe6));
    figure.setColorAt(1, QColor(0x3b, 0x84, 0xc8));
    painter.setBrush(figure);
    painter.setPen(QPen(QColor(255, 255, 255, 200), 2));
    QPainterPath body;
    body.moveTo(14, 98);
    body.cubicTo(14, 70, 30, 60, 48, 60);
    body.cubicTo(66, 60, 82, 70, 82, 98);
    body.closeSubpath();
    painter.drawPath(body);
    painter.drawEllipse(QPointF(48, 38), 17, 19);
    return image;
}

// A transparent square canvas; `draw` gets the whole square, and callers shrink it with adjusted()
// where they need margins.
QImage Glyph(int size, const std::function<void(QPainter&, const QRectF&)>& draw)
{
    QImage image = sky::Canvas({size, size}, true);
    QPainter painter(&image);
    sky::Prepare(painter);
    draw(painter, QRectF(0, 0, size, size));
    return image;
}

// A send button with the menu arrow beside it: [ 发送 ][v]
QImage SendButton(bool menu, bool hot)
{
    // The menu part is 16 × 24 and the button 64 × 24. Body fills behind so the rounded corners
    // blend into the client background. The caption is centred in all rows but the last, which
    // lifts it half a pixel.
    const QSize size = menu ? QSize(16, 24) : QSize(64, 24);
    QImage image = sky::Canvas(size);
    QPainter painter(&image);
    sky::Prepare(painter);
    image.fill(sky::Body);
    sky::DrawButtonFace(painter, QRectF(QPointF(0, 0), size), hot);
    if (menu)
        glyph::Arrow(painter, QRectF(1, 5, 14, 14), Qt::white, glyph::TDirection::Down);
    else
        sky::DrawCenteredText(painter, QRectF(0, 0, size.width(), size.height() - 1), QStringLiteral("发送"), Qt::white,
                              12);
    return image;
}

// s scales a layout drawn on a 32 grid; at size 32, s = 1. The folder is shrunk to leave room
// lower right. The green circle is centred at (23, 22) with radius 8, and the 16-pixel arrow box
// from (15, 14) has the same centre.
QImage SendFileGlyph(int size)
{
    return Glyph(size, [](QPainter& p, const QRectF& box) {
        glyph::Folder(p, box.adjusted(0, 2, -4, -2));
        QPainterPath arrow;
        const double s = box.width() / 32.0;
        arrow.addEllipse(QPointF(23 * s, 22 * s), 8 * s, 8 * s);
        p.setPen(QPen(QColor(0x2b, 0x8a, 0x3e), 1));
        p.setBrush(QColor(0x4c, 0xb8, 0x5c));
        p.drawPath(arrow);
        glyph::Arrow(p, QRectF(15 * s, 14 * s, 16 * s, 16 * s), Qt::white, glyph::TDirection::Right);
    });
}

// The monitor fills the box; the up arrow's 14-pixel box from (10, 4) is centred at (17, 11) × s,
// over the monitor's upper part.
QImage RemoteGlyph(int size)
{
    return Glyph(size, [](QPainter& p, const QRectF& box) {
        glyph::Monitor(p, box, sky::Accent);
        const double s = box.width() / 32.0;
        glyph::Arrow(p, QRectF(10 * s, 4 * s, 14 * s, 14 * s), QColor(0xe0, 0x8a, 0x1c), glyph::TDirection::Up);
    });
}

} // namespace

// The card top and bottom pieces come in both widths, the 148 card with light tops and the 338
// session pages with title-blue tops. Tool glyphs are 20 pixels and session-action glyphs 32. The
// send button and its menu part each come in plain and hot states. The mock-ups look up several of
// these names, such as Dis043.jpg, Dis042.jpg, Indent.bmp and DefUser.jpg, so renaming one here
// also affects them.
void MakeWorkAreaPictures(TAssetWriter& writer)
{
    writer.SavePicture(SkinFolder + "Dis043.jpg", CardTop(CardWidth, false));
    writer.SavePicture(SkinFolder + "Dis042.jpg", CardBottom(CardWidth));
    writer.SavePicture(SkinFolder + "Dis044.jpg", CardTop(SessionWidth, true));
    writer.SavePicture(SkinFolder + "Dis041.jpg", CardBottom(SessionWidth));
    writer.SavePicture(SkinFolder + "TabSheet.bmp", Tab(true));
    writer.SavePicture(SkinFolder + "TabSheetNA.bmp", Tab(false));
    writer.SavePicture(SkinFolder + "Indent.bmp", PanelToggle(true));
    writer.SavePicture(SkinFolder + "Expand.bmp", PanelToggle(false));
    writer.SavePicture(SkinFolder + "DefUser.jpg", DefaultAvatar());

    writer.SavePicture(SkinFolder + "ToolFont.png", Glyph(20, [](QPainter& p, const QRectF& b) {
                           glyph::FontLetter(p, b.adjusted(1, 1, -1, -1), sky::Ink);
                       }));
    writer.SavePicture(SkinFolder + "ToolEmoticon.png",
                       Glyph(20, [](QPainter& p, const QRectF& b) { glyph::Smile(p, b); }));
    writer.SavePicture(SkinFolder + "ToolImage.png",
                       Glyph(20, [](QPainter& p, const QRectF& b) { glyph::Picture(p, b); }));
    writer.SavePicture(SkinFolder + "ToolCapture.png", Glyph(20, [](QPainter& p, const QRectF& b) {
                           glyph::Scissors(p, b.adjusted(1, 1, -1, -1), sky::Ink);
                       }));
    writer.SavePicture(SkinFolder + "ToolQuickReply.png", Glyph(20, [](QPainter& p, const QRectF& b) {
                           glyph::Bubble(p, b, QColor(0xdc, 0xef, 0xff), sky::Accent);
                       }));

    writer.SavePicture(SkinFolder + "ActSendFile.png", SendFileGlyph(32));
    writer.SavePicture(SkinFolder + "ActVideo.png",
                       Glyph(32, [](QPainter& p, const QRectF& b) { glyph::Camera(p, b, sky::TitleMiddle); }));
    writer.SavePicture(SkinFolder + "ActRemote.png", RemoteGlyph(32));

    writer.SavePicture(SkinFolder + "SendMsg.bmp", SendButton(false, false));
    writer.SavePicture(SkinFolder + "SendMsgHot.bmp", SendButton(false, true));
    writer.SavePicture(SkinFolder + "SendMsgMenu.bmp", SendButton(true, false));
    writer.SavePicture(SkinFolder + "SendMsgMenuHot.bmp", SendButton(true, true));
}
