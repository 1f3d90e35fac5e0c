#pragma once
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QSize>
#include <QString>

// The "BlueSky" look: one family of sky blues, soft vertical gradients, a dark blue outer edge
// and white glyphs on blue. Every skin picture is drawn from these, so the pieces of one
// window meet without seams.
namespace sky {

// Title bar, side borders and bottom bar.
inline const QColor FrameEdge(0x25, 0x62, 0x9c); // outermost line of every frame
inline const QColor TitleTop(0x7c, 0xc4, 0xf4);
inline const QColor TitleMiddle(0x4f, 0xa3, 0xe6);
inline const QColor TitleBottom(0x33, 0x86, 0xd2);
inline const QColor BorderOuter(0x3f, 0x93, 0xdb);
inline const QColor BorderInner(0x2c, 0x78, 0xbf);
inline const QColor BottomTop(0x3b, 0x8d, 0xd8);
inline const QColor BottomLow(0x2c, 0x77, 0xbe);

// Client areas. Body is the flat background of every skinned window's client area; pieces
// with rounded corners that sit on it are drawn on this colour.
inline const QColor Body(0xe4, 0xf1, 0xfc);
inline const QColor PanelTop(0xf2, 0xf9, 0xff);
inline const QColor PanelBottom(0xd8, 0xec, 0xfb);
inline const QColor PanelLine(0xa9, 0xcf, 0xef);
inline const QColor FieldBorder(0x7f, 0xb4, 0xe2);
inline const QColor Ink(0x1d, 0x4e, 0x7d); // dark blue for glyphs and text on light
inline const QColor SoftInk(0x5d, 0x86, 0xad);
inline const QColor Accent(0x16, 0x66, 0xa6); // RGB(23, 102, 166) family, links and names
inline const QColor HotRed(0xe0, 0x48, 0x4c);
inline const QColor Sun(0xff, 0xc8, 0x3d);

// The vertical gradients; `height` is the height of the whole bar the piece belongs to.
void FillTitle(QPainter& painter, const QRectF& area, int height = 27);
void FillBottomBar(QPainter& painter, const QRectF& area, int height = 14);
void FillPanel(QPainter& painter, const QRectF& area, int height);
// Fills rows [offset, offset + area height) of a panel gradient `height` rows high, so a piece
// that sits `offset` rows down a panel matches the panel behind it.
void FillPanelRows(QPainter& painter, const QRectF& area, int offset, int height);
QColor PanelColorAt(int y, int height);

// Draws the outer edge of a frame piece: a dark line along each side that lies on the window's
// outline, rounded (9 x 9 ellipse, as the window region) where two such sides meet. The
// pixels outside the rounding, which the window region cuts away, take the edge colour.
struct TEdges {
    bool left = false, top = false, right = false, bottom = false;
};
void PaintOuterEdge(QPainter& painter, QSize size, TEdges edges);

// A blank picture of the size, opaque white or transparent.
QImage Canvas(QSize size, bool transparent = false);
// A painter with antialiasing and smooth pictures switched on.
void Prepare(QPainter& painter);

// The font of every text drawn into a picture (CJK capable), at a pixel size.
QFont TextFont(int pixelSize, bool bold = false);
void DrawCenteredText(QPainter& painter, const QRectF& area, const QString& text, const QColor& color, int pixelSize,
                      bool bold = false);

// A rounded button face: glossy blue (or red for `danger`), brighter when `hot`.
void DrawButtonFace(QPainter& painter, const QRectF& area, bool hot, bool danger = false);
// A soft blue plate that marks the button under the pointer on light backgrounds.
void DrawHoverPlate(QPainter& painter, const QRectF& area);
// A glossy hover glow behind a glyph on the title bar.
void DrawTitleGlow(QPainter& painter, const QRectF& area, bool danger);

// A cloud of three puffs filling the box: the sky motif of the skin.
QPainterPath Cloud(const QRectF& box);

// A small rounded badge with a radial sheen, used by icons.
void DrawBadge(QPainter& painter, const QRectF& area, const QColor& color);

} // namespace sky
