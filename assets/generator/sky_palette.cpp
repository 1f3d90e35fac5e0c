/*
 * Shared drawing helpers for the blue skin: vertical gradient fills for title, bottom bar and
 * panels, the rounded outer frame edge, blank canvases, the text font, and button faces, glows,
 * clouds and badges. The gradients are anchored at y = 0 with the height of the whole bar rather
 * than at the piece's own area, so pieces cut from one bar at different rows line up. The panel
 * gradient is computed per row by PanelColorAt, so any slice reproduces the exact rows. Helpers
 * that change pen, brush or font save and restore the painter; Prepare sets render hints that
 * persist.
 */
#include "sky_palette.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>

namespace sky {

// The gradient runs from painter y 0 to `height`, whatever `area` is. With the default of 27, rows
// 0 to about 13 go from TitleTop to TitleMiddle, then a near-step at 0.48 to 0.52 starts the
// darker lower half. Rows outside 0..height take the end colours.
void FillTitle(QPainter& painter, const QRectF& area, int height)
{
    QLinearGradient gradient(0, 0, 0, height);
    gradient.setColorAt(0.0, TitleTop);
    gradient.setColorAt(0.48, TitleMiddle);
    gradient.setColorAt(0.52, TitleBottom.lighter(108));
    gradient.setColorAt(1.0, TitleBottom);
    painter.fillRect(area, gradient);
}

// Same anchoring as FillTitle: a two-stop gradient over the whole bar height, 14 rows by default.
void FillBottomBar(QPainter& painter, const QRectF& area, int height)
{
    QLinearGradient gradient(0, 0, 0, height);
    gradient.setColorAt(0.0, BottomTop);
    gradient.setColorAt(1.0, BottomLow);
    painter.fillRect(area, gradient);
}

// t = y / (height - 1), so row 0 is exactly PanelTop and row height - 1 exactly PanelBottom. A
// height of 0 or 1 gives t = 0 and avoids dividing by zero. `mix` rounds to the nearest value.
// Example: height 24, y 11 gives t ≈ 0.478; red 242 + (216 - 242) × 0.478 + 0.5 ≈ 230.07, which
// becomes 230.
QColor PanelColorAt(int y, int height)
{
    const double t = height <= 1 ? 0.0 : double(y) / double(height - 1);
    auto mix = [t](int a, int b) { return int(a + (b - a) * t + 0.5); };
    return QColor(mix(PanelTop.red(), PanelBottom.red()), mix(PanelTop.green(), PanelBottom.green()),
                  mix(PanelTop.blue(), PanelBottom.blue()));
}

// Uses the area's own top as the panel offset, so the area shows the rows the full panel would
// have at those same y positions.
void FillPanel(QPainter& painter, const QRectF& area, int height)
{
    FillPanelRows(painter, area, int(area.top()), height);
}

// Row `offset + row` of the panel is painted at picture row `area.top() + row`. The two differ
// when a piece is drawn from its own top but sits lower in the window. The row count truncates a
// fractional area height.
void FillPanelRows(QPainter& painter, const QRectF& area, int offset, int height)
{
    // Row by row, so a piece cut at any height matches PanelColorAt exactly.
    for (int row = 0; row < int(area.height()); ++row)
        painter.fillRect(QRectF(area.left(), area.top() + row, area.width(), 1), PanelColorAt(offset + row, height));
}

// Each side on the window outline is inset 0.5 so the 1-pixel line lands on pixel centres. Each
// other side is pushed 20 pixels past the picture, so rounding appears only where two outline
// sides meet. Example: a 5 × 27 piece with only `left` gets an outline from x 0.5 to 25 and y -20
// to 47, which is a plain vertical line. The fill covers everything outside the rounded shape; the
// stroke then draws the line. Radius 4.5 matches the clip in Rounded.
void PaintOuterEdge(QPainter& painter, QSize size, TEdges edges)
{
    const double far = 20;
    const QRectF outline(edges.left ? 0.5 : -far, edges.top ? 0.5 : -far,
                         (edges.right ? size.width() - 0.5 : size.width() + far) - (edges.left ? 0.5 : -far),
                         (edges.bottom ? size.height() - 0.5 : size.height() + far) - (edges.top ? 0.5 : -far));
    QPainterPath inside;
    inside.addRoundedRect(outline, 4.5, 4.5);
    QPainterPath everything;
    everything.addRect(QRectF(QPointF(0, 0), size));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(everything.subtracted(inside), FrameEdge);
    painter.setPen(QPen(FrameEdge, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(inside);
    painter.restore();
}

// The 32-bit premultiplied format supports both the white and the transparent fill.
QImage Canvas(QSize size, bool transparent)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(transparent ? Qt::transparent : Qt::white);
    image.setDotsPerMeterX(3780); // 96 dpi, fixed so encoded bytes never vary
    image.setDotsPerMeterY(3780);
    return image;
}

// The hints stay on the painter, so this must be called before drawing.
void Prepare(QPainter& painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::TextAntialiasing);
}

// The family list gives the fallback order when a glyph is missing from the first font.
QFont TextFont(int pixelSize, bool bold)
{
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

// Centres both ways within `area`; save/restore keeps the font and pen from leaking to later
// drawing.
void DrawCenteredText(QPainter& painter, const QRectF& area, const QString& text, const QColor& color, int pixelSize,
                      bool bold)
{
    painter.save();
    painter.setFont(TextFont(pixelSize, bold));
    painter.setPen(color);
    painter.drawText(area, Qt::AlignCenter, text);
    painter.restore();
}

// `hot` lightens both gradient ends. The 0.5 to 0.51 stops make a near-step that splits the face
// into a gloss half and a base half. The shape is inset 0.5 so its 1-pixel outline stays inside
// `area`. The highlight line sits 1.5 below the top and 4 in from each end, clearing the 4-radius
// corners.
void DrawButtonFace(QPainter& painter, const QRectF& area, bool hot, bool danger)
{
    const QColor base = danger ? HotRed : QColor(0x3a, 0x8f, 0xda);
    const QColor top = hot ? base.lighter(150) : base.lighter(132);
    const QColor bottom = hot ? base.lighter(112) : base;
    painter.save();
    QPainterPath shape;
    shape.addRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    QLinearGradient gradient(area.topLeft(), area.bottomLeft());
    gradient.setColorAt(0.0, top);
    gradient.setColorAt(0.5, top.darker(105));
    gradient.setColorAt(0.51, bottom.lighter(104));
    gradient.setColorAt(1.0, bottom);
    painter.fillPath(shape, gradient);
    painter.setPen(QPen(base.darker(135), 1));
    painter.drawPath(shape);
    painter.setPen(QPen(QColor(255, 255, 255, hot ? 150 : 90), 1));
    painter.drawLine(QPointF(area.left() + 4, area.top() + 1.5), QPointF(area.right() - 4, area.top() + 1.5));
    painter.restore();
}

// Uses the same inset and radius as DrawButtonFace, so it covers the same outline; its colours are
// fixed.
void DrawHoverPlate(QPainter& painter, const QRectF& area)
{
    painter.save();
    QPainterPath shape;
    shape.addRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    QLinearGradient gradient(area.topLeft(), area.bottomLeft());
    gradient.setColorAt(0.0, QColor(0xf3, 0xfa, 0xff));
    gradient.setColorAt(0.5, QColor(0xd9, 0xee, 0xfd));
    gradient.setColorAt(1.0, QColor(0xbf, 0xe0, 0xfa));
    painter.fillPath(shape, gradient);
    painter.setPen(QPen(QColor(0x7d, 0xb9, 0xea), 1));
    painter.drawPath(shape);
    painter.restore();
}

// The danger glow is opaque red. The normal glow is translucent white, so the title gradient shows
// through it.
void DrawTitleGlow(QPainter& painter, const QRectF& area, bool danger)
{
    painter.save();
    QPainterPath shape;
    shape.addRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    QLinearGradient gradient(area.topLeft(), area.bottomLeft());
    if (danger) {
        gradient.setColorAt(0.0, QColor(0xf4, 0x8a, 0x7e));
        gradient.setColorAt(0.5, QColor(0xe0, 0x4e, 0x44));
        gradient.setColorAt(1.0, QColor(0xc2, 0x2f, 0x2a));
    } else {
        gradient.setColorAt(0.0, QColor(255, 255, 255, 150));
        gradient.setColorAt(0.5, QColor(255, 255, 255, 80));
        gradient.setColorAt(1.0, QColor(255, 255, 255, 40));
    }
    painter.fillPath(shape, gradient);
    painter.setPen(QPen(danger ? QColor(0x9c, 0x22, 0x22) : QColor(255, 255, 255, 170), 1));
    painter.drawPath(shape);
    painter.restore();
}

// Three ellipses and a rounded base, all given as fractions of the box. Winding fill counts
// overlaps as inside. simplified() merges them into one outline without inner edges, so a
// translucent brush, like the alpha 120 in DefaultAvatar, doesn't darken where puffs overlap.
QPainterPath Cloud(const QRectF& box)
{
    const double w = box.width(), h = box.height();
    QPainterPath puffs;
    puffs.setFillRule(Qt::WindingFill);
    puffs.addEllipse(QRectF(box.left(), box.top() + h * 0.38, w * 0.42, h * 0.62));
    puffs.addEllipse(QRectF(box.left() + w * 0.22, box.top(), w * 0.5, h * 0.86));
    puffs.addEllipse(QRectF(box.left() + w * 0.6, box.top() + h * 0.32, w * 0.4, h * 0.68));
    puffs.addRoundedRect(QRectF(box.left() + w * 0.18, box.top() + h * 0.6, w * 0.66, h * 0.4), h * 0.2, h * 0.2);
    return puffs.simplified();
}

// The radial highlight is centred 35% across and 30% down with a radius of 0.75 × width, giving an
// upper-left sheen. The outline is inset 0.5 to stay inside `area`.
void DrawBadge(QPainter& painter, const QRectF& area, const QColor& color)
{
    painter.save();
    QRadialGradient gradient(area.left() + area.width() * 0.35, area.top() + area.height() * 0.3, area.width() * 0.75);
    gradient.setColorAt(0.0, color.lighter(165));
    gradient.setColorAt(0.55, color);
    gradient.setColorAt(1.0, color.darker(125));
    painter.setBrush(gradient);
    painter.setPen(QPen(color.darker(160), 1));
    painter.drawEllipse(area.adjusted(0.5, 0.5, -0.5, -0.5));
    painter.restore();
}

} // namespace sky
