// The skinned frame shared by the main window, chat window, history viewer and information
// window: a 27-pixel title bar, 5-pixel sides and a 14-pixel bottom bar with a grip.
// The title buttons sit in the right title piece where the frame places its labels:
// close at width - 52, maximise 29 further left, minimise 29 further left again.
#include "asset_writer.h"
#include "glyphs.h"
#include "pictures.h"
#include "sky_palette.h"

#include <QLinearGradient>
#include <QPainterPath>

namespace {

// Pixel height of every title piece; CaptionButtons also builds on TitlePiece, so the button strip
// gets this same height.
constexpr int TitleHeight = 27;
constexpr int SideWidth = 5;
constexpr int BottomHeight = 14;

// edges is taken by value and top is forced on, so every title piece gets the outer top edge plus
// whichever sides the caller asked for; the outer edge is painted last, over the fill, the gloss
// and the cloud.
QImage TitlePiece(int width, sky::TEdges edges, bool cloud)
{
    QImage image = sky::Canvas({width, TitleHeight});
    QPainter painter(&image);
    sky::Prepare(painter);
    sky::FillTitle(painter, QRectF(0, 0, width, TitleHeight));
    painter.fillRect(QRectF(0, 1, width, 1), QColor(255, 255, 255, 70)); // gloss under the edge
    if (cloud) {                                                         // a faint cloud drifting through the title
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 34));
        // The cloud box is anchored to the right end: at width 120 it spans x 70 to 116, while a
        // 16-pixel piece would place it at x -34, and only the 120-pixel pieces turn it on.
        painter.drawPath(sky::Cloud(QRectF(width - 50, 4, 46, 21)));
    }
    edges.top = true;
    sky::PaintOuterEdge(painter, image.size(), edges);
    return image;
}

// The caption buttons, left to right, in picture coordinates.
struct TCaptionButton {
    // Button rectangle in the coordinates of the finished picture, not of the window.
    QRectF area;
    // Glyph function from glyphs.cpp; it receives the 16 x 16 box and a colour.
    void (*draw)(QPainter&, const QRectF&, const QColor&);
    // Passed to DrawTitleGlow, and only for the hot button.
    bool danger;
};

// The button at index hot glows; -1, or any index outside the list, lights none. The list must be
// non-empty and ordered left to right, because the picture width comes from the last entry.
QImage CaptionButtons(const QList<TCaptionButton>& buttons, int hot)
{
    // Adds 7 pixels of margin past the last button: the main set ends at 63 + 45 = 108, giving
    // 115; the remote set ends at 137, giving 144.
    const int width = int(buttons.last().area.right()) + 7;
    QImage image = TitlePiece(width, {.right = true}, false);
    QPainter painter(&image);
    sky::Prepare(painter);
    for (int i = 0; i < buttons.size(); ++i) {
        const TCaptionButton& button = buttons[i];
        if (i == hot)
            sky::DrawTitleGlow(painter, button.area, button.danger);
        // Centres a 16 x 16 box on the button; for example, the minimise area (5, 1, 28, 19)
        // centres at (19, 10.5), so the box starts at (11, 2.5).
        const QRectF glyphBox(button.area.center().x() - 8, button.area.center().y() - 8, 16, 16);
        // The shadow is drawn first and shifted down and right, so the white glyph drawn next
        // covers all of it except a thin lower-right fringe.
        button.draw(painter, glyphBox.translated(0.6, 0.8), QColor(0x12, 0x4a, 0x80, 110)); // shadow
        button.draw(painter, glyphBox, Qt::white);
    }
    return image;
}

// columns[0] holds the outermost colour; it lands at x 0 for the left side and is mirrored to x 4
// for the right. Every row is painted the same, and BottomPiece relies on that.
QImage SidePiece(bool left)
{
    QImage image = sky::Canvas({SideWidth, 32});
    QPainter painter(&image);
    const QColor columns[SideWidth] = {sky::FrameEdge, sky::BorderOuter.lighter(108), sky::BorderOuter,
                                       sky::BorderOuter.darker(104), sky::BorderInner};
    for (int x = 0; x < SideWidth; ++x)
        painter.fillRect(QRect(left ? x : SideWidth - 1 - x, 0, 1, 32), columns[x]);
    return image;
}

QImage BottomPiece(int width, sky::TEdges edges, bool grip)
{
    QImage image = sky::Canvas({width, BottomHeight});
    QPainter painter(&image);
    sky::Prepare(painter);
    sky::FillBottomBar(painter, QRectF(0, 0, width, BottomHeight), BottomHeight);
    // The top row gets BorderInner, the same colour as the side pieces' innermost column.
    painter.fillRect(QRectF(0, 0, width, 1), sky::BorderInner);
    // The sides continue into the bottom bar's corners.
    if (edges.left)
        painter.drawImage(0, 0, SidePiece(true).copy(0, 0, SideWidth, 1).scaled(SideWidth, BottomHeight));
    // Each corner is a single row of the side piece stretched to 14 rows; this keeps the side's
    // column colours because every row is identical. The right copy starts at width - 5.
    if (edges.right)
        painter.drawImage(width - SideWidth, 0,
                          SidePiece(false).copy(0, 0, SideWidth, 1).scaled(SideWidth, BottomHeight));
    // On the 16-pixel piece the grip box covers x 1 to 13 and y 0 to 12, so glyph::Grip scales its
    // grid by 12 / 16 = 0.75.
    if (grip)
        glyph::Grip(painter, QRectF(width - 15, 0, 12, 12), QColor(255, 255, 255, 200), QColor(0x1a, 0x4f, 0x85));
    // Bottom is forced on, as top is in TitlePiece; the outer edge is painted last so it lies over
    // the corners and the grip.
    edges.bottom = true;
    sky::PaintOuterEdge(painter, image.size(), edges);
    return image;
}

// The close button has to stay last: its right edge sets the picture width, and hot index 2 in
// MakeFramePictures refers to it.
QList<TCaptionButton> MainCaptionButtons()
{
    return {
        {QRectF(5, 1, 28, 19), glyph::Minimize, false},
        {QRectF(34, 1, 28, 19), glyph::Maximize, false},
        {QRectF(63, 1, 45, 19), glyph::Close, true},
    };
}

} // namespace

// Some names receive identical images, for example Dis000 and Dis029, or Dis002 and SysCtlDef.
// Each hot index is the button's position in its list, so reordering a list means renumbering the
// files saved here.
void MakeFramePictures(TAssetWriter& writer)
{
    writer.SavePicture(SkinFolder + "Dis000.jpg", TitlePiece(120, {.left = true}, true));
    writer.SavePicture(SkinFolder + "Dis029.jpg", TitlePiece(120, {.left = true}, true));
    writer.SavePicture(SkinFolder + "Dis001.jpg", TitlePiece(16, {}, false));

    const QList<TCaptionButton> buttons = MainCaptionButtons();
    writer.SavePicture(SkinFolder + "Dis002.jpg", CaptionButtons(buttons, -1));
    writer.SavePicture(SkinFolder + "SysCtlDef.bmp", CaptionButtons(buttons, -1));
    writer.SavePicture(SkinFolder + "SysCtlMinHot.bmp", CaptionButtons(buttons, 0));
    writer.SavePicture(SkinFolder + "SysCtlMaxHot.bmp", CaptionButtons(buttons, 1));
    writer.SavePicture(SkinFolder + "SysCtlCloseHot.bmp", CaptionButtons(buttons, 2));

    // The remote viewer adds a full-screen button left of the usual three.
    const QList<TCaptionButton> remote = {
        {QRectF(5, 1, 28, 19), glyph::FullScreen, false},
        {QRectF(34, 1, 28, 19), glyph::Minimize, false},
        {QRectF(63, 1, 28, 19), glyph::Maximize, false},
        {QRectF(92, 1, 45, 19), glyph::Close, true},
    };
    writer.SavePicture(SkinFolder + "RmtCtlSysCtl.bmp", CaptionButtons(remote, -1));
    writer.SavePicture(SkinFolder + "RmtCtlSysCtlFSHot.bmp", CaptionButtons(remote, 0));
    writer.SavePicture(SkinFolder + "RmtCtlSysCtlMinHot.bmp", CaptionButtons(remote, 1));
    writer.SavePicture(SkinFolder + "RmtCtlSysCtlMaxHot.bmp", CaptionButtons(remote, 2));
    writer.SavePicture(SkinFolder + "RmtCtlSysCtlCloseHot.bmp", CaptionButtons(remote, 3));

    writer.SavePicture(SkinFolder + "Dis004.jpg", SidePiece(true));
    writer.SavePicture(SkinFolder + "Dis005.jpg", SidePiece(false));
    // The bottom pieces: a plain middle, a left corner, and a right corner carrying the grip.
    writer.SavePicture(SkinFolder + "Dis003.jpg", BottomPiece(16, {}, false));
    writer.SavePicture(SkinFolder + "Dis006.jpg", BottomPiece(16, {.left = true}, false));
    writer.SavePicture(SkinFolder + "Dis007.jpg", BottomPiece(16, {.right = true}, true));
}
