/*
 * A kit of face parts that all draw in one coordinate space: the head is a circle of radius 42
 * centred at (48, 50), and the eye points are (35, 42) and (61, 42). The private helpers Line,
 * Fill and EyeWhite wrap their drawing in save and restore, so no pen or brush carries over from
 * one part to the next; Shape does the same. Arc, HeartPath, StarPath and DropPath only build
 * paths. Each public part draws at fixed coordinates, and a face is composed by calling parts in
 * layer order. Parts that clip, translate or rotate restore the painter afterwards, so later parts
 * are not affected.
 */
#include "emoticon_kit.h"

#include <QLinearGradient>
#include <QPolygonF>
#include <QRadialGradient>
#include <cmath>

namespace kit {
namespace {

// The eye points are 13 pixels either side of x = 48.
const QPointF LeftEye(35, 42);
const QPointF RightEye(61, 42);
const QPointF HeadCentre(48, 50);
// With its 4-pixel rim the head spans x 4 to 92 and y 6 to 94.
constexpr double HeadRadius = 42;

// Round caps and joins give short thick strokes rounded ends.
QPen Stroke(const QColor& color, double width)
{
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Stroke only. Width 6 and the Feature colour are the defaults for most lines.
void Line(QPainter& painter, const QPainterPath& path, double width = 6, const QColor& color = Feature)
{
    painter.save();
    painter.setPen(Stroke(color, width));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}

void Fill(QPainter& painter, const QPainterPath& path, const QColor& color)
{
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(path);
    painter.restore();
}

// The control point pulls the curve halfway toward it. Smile's control at 62 + 1.6*depth puts its
// lowest point at 62 + 0.8*depth.
QPainterPath Arc(QPointF from, QPointF control, QPointF to)
{
    QPainterPath path(from);
    path.quadTo(control, to);
    return path;
}

QPainterPath Ellipse(QPointF centre, double rx, double ry)
{
    QPainterPath path;
    path.addEllipse(centre, rx, ry);
    return path;
}

// A white ellipse with a 3-pixel outline.
void EyeWhite(QPainter& painter, QPointF centre, double rx, double ry)
{
    painter.save();
    painter.setPen(Stroke(Feature, 3));
    painter.setBrush(Qt::white);
    painter.drawEllipse(centre, rx, ry);
    painter.restore();
}

void Pupil(QPainter& painter, QPointF centre, double radius)
{
    // The pupil is 15% taller than wide. A highlight of 0.35 radius sits up and to the left:
    // radius 5 gives a 5 by 5.75 pupil and a 1.75 glint offset by (-1.75, -2).
    Fill(painter, Ellipse(centre, radius, radius * 1.15), Feature);
    Fill(painter, Ellipse(centre + QPointF(-radius * 0.35, -radius * 0.4), radius * 0.35, radius * 0.35), Qt::white);
}

} // namespace

// The gradient runs diagonally over the path's bounding box: 135% lighter at top-left, the base
// colour at 55%, 112% darker at bottom-right. An outline of 0 or less draws no rim; otherwise the
// rim is the colour darkened 165%.
void Shape(QPainter& painter, const QPainterPath& path, const QColor& color, double outline)
{
    const QRectF box = path.boundingRect();
    QLinearGradient gradient(box.topLeft(), box.bottomRight());
    gradient.setColorAt(0, color.lighter(135));
    gradient.setColorAt(0.55, color);
    gradient.setColorAt(1, color.darker(112));
    painter.save();
    painter.setBrush(gradient);
    painter.setPen(outline > 0 ? Stroke(color.darker(165), outline) : QPen(Qt::NoPen));
    painter.drawPath(path);
    painter.restore();
}

// Points are fractions of the box. The tip is at 98% of the height and the dip between the lobes
// at 24%. The lobes bulge slightly past the box (-0.02 and 1.02 of the width, -0.04 of the
// height).
QPainterPath HeartPath(const QRectF& box)
{
    const double x = box.left(), y = box.top(), w = box.width(), h = box.height();
    QPainterPath heart;
    heart.moveTo(x + w * 0.5, y + h * 0.98);
    heart.cubicTo(x + w * 0.12, y + h * 0.7, x - w * 0.02, y + h * 0.42, x + w * 0.06, y + h * 0.2);
    heart.cubicTo(x + w * 0.16, y - h * 0.04, x + w * 0.44, y - h * 0.02, x + w * 0.5, y + h * 0.24);
    heart.cubicTo(x + w * 0.56, y - h * 0.02, x + w * 0.84, y - h * 0.04, x + w * 0.94, y + h * 0.2);
    heart.cubicTo(x + w * 1.02, y + h * 0.42, x + w * 0.88, y + h * 0.7, x + w * 0.5, y + h * 0.98);
    heart.closeSubpath();
    return heart;
}

// Uses 2*points vertices alternating between outer and inner radius, starting straight up and
// stepping pi/points. Five points gives 10 vertices 36 degrees apart.
QPainterPath StarPath(QPointF centre, double outer, double inner, int points)
{
    QPolygonF star;
    for (int i = 0; i < points * 2; ++i) {
        const double radius = i % 2 == 0 ? outer : inner;
        const double angle = -M_PI / 2 + i * M_PI / points;
        star << centre + QPointF(radius * std::cos(angle), radius * std::sin(angle));
    }
    QPainterPath path;
    path.addPolygon(star);
    path.closeSubpath();
    return path;
}

// The tip is at the top and the round body below it. The bottom curve's midpoint lies about
// 1.05*size below the tip, so size 18 makes a drop about 19 pixels tall.
QPainterPath DropPath(QPointF tip, double size)
{
    QPainterPath drop(tip);
    drop.cubicTo(tip + QPointF(size * 0.15, size * 0.35), tip + QPointF(size * 0.55, size * 0.6),
                 tip + QPointF(size * 0.45, size * 0.85));
    drop.cubicTo(tip + QPointF(size * 0.3, size * 1.12), tip + QPointF(-size * 0.3, size * 1.12),
                 tip + QPointF(-size * 0.45, size * 0.85));
    drop.cubicTo(tip + QPointF(-size * 0.55, size * 0.6), tip + QPointF(-size * 0.15, size * 0.35), tip);
    drop.closeSubpath();
    return drop;
}

// ---- faces ----

void Head(QPainter& painter, TSkin skin)
{
    QColor light, base, edge;
    switch (skin) {
    case TSkin::Yellow:
        light = QColor(0xff, 0xf0, 0x9a);
        base = QColor(0xfb, 0xc0, 0x2d);
        edge = QColor(0xc0, 0x7c, 0x10);
        break;
    case TSkin::Red:
        light = QColor(0xff, 0xb0, 0x8c);
        base = QColor(0xf0, 0x55, 0x3a);
        edge = QColor(0xa8, 0x28, 0x18);
        break;
    case TSkin::Green:
        light = QColor(0xe4, 0xf5, 0x9a);
        base = QColor(0x9c, 0xc8, 0x3c);
        edge = QColor(0x5a, 0x80, 0x18);
        break;
    case TSkin::Purple:
        light = QColor(0xd8, 0xb4, 0xf4);
        base = QColor(0x94, 0x5c, 0xd0);
        edge = QColor(0x5c, 0x30, 0x8c);
        break;
    case TSkin::Pale:
        light = QColor(0xff, 0xf6, 0xd8);
        base = QColor(0xee, 0xd8, 0x9a);
        edge = QColor(0xa8, 0x8c, 0x4a);
        break;
    }
    // The gradient centre is offset up and left to (34, 32) with radius 56.7, so the light spot
    // sits at the upper left.
    QRadialGradient gradient(HeadCentre + QPointF(-14, -18), HeadRadius * 1.35);
    gradient.setColorAt(0, light);
    gradient.setColorAt(0.6, base);
    gradient.setColorAt(1, base.darker(112));
    painter.save();
    painter.setBrush(gradient);
    painter.setPen(Stroke(edge, 4));
    painter.drawEllipse(HeadCentre, HeadRadius, HeadRadius);
    painter.restore();
}

// height is the vertical radius of each dot. The glint sits 0.4*height above the dot's centre.
void DotEyes(QPainter& painter, double height)
{
    for (QPointF eye : {LeftEye, RightEye}) {
        Fill(painter, Ellipse(eye, 5.5, height), Feature);
        Fill(painter, Ellipse(eye + QPointF(-1.8, -height * 0.4), 1.8, 1.8), Qt::white);
    }
}

void HappyEyes(QPainter& painter)
{
    // The control 11 above the eye point lifts the arc's apex to 3 above it: an upturned arc.
    for (QPointF eye : {LeftEye, RightEye})
        Line(painter, Arc(eye + QPointF(-9, 5), eye + QPointF(0, -11), eye + QPointF(9, 5)), 6.5);
}

void ClosedEyes(QPainter& painter)
{
    // A downturned arc with its lowest point 3.5 below the eye point.
    for (QPointF eye : {LeftEye, RightEye})
        Line(painter, Arc(eye + QPointF(-9, -2), eye + QPointF(0, 9), eye + QPointF(9, -2)), 6);
}

void LineEyes(QPainter& painter)
{
    for (QPointF eye : {LeftEye, RightEye})
        Line(painter, Arc(eye + QPointF(-8, 2), eye + QPointF(0, 2), eye + QPointF(8, 2)), 6);
}

void WinkEyes(QPainter& painter)
{
    // The left eye is an open dot 8 high; the right eye is a smaller upturned arc.
    Fill(painter, Ellipse(LeftEye, 5.5, 8), Feature);
    Fill(painter, Ellipse(LeftEye + QPointF(-1.8, -3.2), 1.8, 1.8), Qt::white);
    Line(painter, Arc(RightEye + QPointF(-9, 3), RightEye + QPointF(0, -9), RightEye + QPointF(9, 3)), 6.5);
}

void WideEyes(QPainter& painter, QPointF look)
{
    for (QPointF eye : {LeftEye, RightEye}) {
        // The white is centred 2 above the eye point. The pupil is centred 1 above it, plus look:
        // {0, -6} puts it 7 above, near the top of the 12-high white.
        EyeWhite(painter, eye + QPointF(0, -2), 9.5, 12);
        Pupil(painter, eye + QPointF(0, -1) + look, 5);
    }
}

void SquintEyes(QPainter& painter)
{
    // The two chevrons point at each other: the left one's tip is at +7 and the right one's at -7.
    QPainterPath left(LeftEye + QPointF(-8, -7));
    left.lineTo(LeftEye + QPointF(7, 0));
    left.lineTo(LeftEye + QPointF(-8, 7));
    QPainterPath right(RightEye + QPointF(8, -7));
    right.lineTo(RightEye + QPointF(-7, 0));
    right.lineTo(RightEye + QPointF(8, 7));
    Line(painter, left, 6);
    Line(painter, right, 6);
}

void HalfEyes(QPainter& painter)
{
    for (QPointF eye : {LeftEye, RightEye}) {
        QPainterPath lower;
        lower.moveTo(eye + QPointF(-8, 0));
        // In Qt's angles, 180 degrees is the left point and a positive sweep turns
        // counter-clockwise through the bottom, so this fills the lower half disc.
        lower.arcTo(QRectF(eye.x() - 8, eye.y() - 8, 16, 16), 180, 180);
        lower.closeSubpath();
        Fill(painter, lower, Feature);
        // A straight 20-wide lid is drawn across the flat top of the half disc.
        Line(painter, Arc(eye + QPointF(-10, 0), eye, eye + QPointF(10, 0)), 5);
    }
}

void HeartEyes(QPainter& painter)
{
    // Hearts 22 wide and 20 high, centred on each eye point.
    for (QPointF eye : {LeftEye, RightEye})
        Shape(painter, HeartPath(QRectF(eye.x() - 11, eye.y() - 10, 22, 20)), HeartRed, 3);
}

void StarEyes(QPainter& painter)
{
    // Stars with outer radius 12 and inner radius 5, centred on the eyes.
    for (QPointF eye : {LeftEye, RightEye})
        Shape(painter, StarPath(eye, 12, 5), QColor(0xff, 0xb4, 0x10), 3);
}

void CrossEyes(QPainter& painter)
{
    for (QPointF eye : {LeftEye, RightEye}) {
        QPainterPath cross(eye + QPointF(-7, -7));
        cross.lineTo(eye + QPointF(7, 7));
        // moveTo starts the second stroke of the cross as its own line.
        cross.moveTo(eye + QPointF(7, -7));
        cross.lineTo(eye + QPointF(-7, 7));
        Line(painter, cross, 6);
    }
}

void SpiralEyes(QPainter& painter)
{
    for (QPointF eye : {LeftEye, RightEye}) {
        QPainterPath spiral(eye);
        // 40 steps of 0.45 radians make about 2.9 turns. The radius grows to 10.8.
        for (int step = 1; step <= 40; ++step) {
            const double angle = step * 0.45;
            const double radius = step * 0.27;
            spiral.lineTo(eye + QPointF(radius * std::cos(angle), radius * std::sin(angle)));
        }
        Line(painter, spiral, 3.5);
    }
}

void Sunglasses(QPainter& painter)
{
    QPainterPath lenses;
    lenses.addRoundedRect(QRectF(20, 34, 27, 18), 7, 7);
    lenses.addRoundedRect(QRectF(49, 34, 27, 18), 7, 7);
    // The temple arm is drawn first so the lenses cover it. The lenses are 27 wide with a 2-pixel
    // gap between them at x 47 to 49.
    Line(painter, Arc(QPointF(8, 38), QPointF(48, 30), QPointF(88, 38)), 4, QColor(0x22, 0x22, 0x22));
    QLinearGradient glass(0, 34, 0, 52);
    glass.setColorAt(0, QColor(0x5a, 0x5a, 0x6a));
    glass.setColorAt(1, QColor(0x10, 0x10, 0x18));
    painter.save();
    painter.setBrush(glass);
    painter.setPen(Stroke(QColor(0x10, 0x10, 0x10), 3));
    painter.drawPath(lenses);
    painter.restore();
    // Translucent white glints are drawn over the dark lenses.
    Line(painter, Arc(QPointF(25, 39), QPointF(28, 37), QPointF(32, 37)), 3, QColor(255, 255, 255, 170));
    Line(painter, Arc(QPointF(54, 39), QPointF(57, 37), QPointF(61, 37)), 3, QColor(255, 255, 255, 170));
}

void Glasses(QPainter& painter)
{
    for (QPointF eye : {LeftEye, RightEye}) {
        // The pupils are drawn first; the rims of radius 11 with a faint translucent fill go over
        // them.
        Fill(painter, Ellipse(eye + QPointF(0, 1), 4.5, 5.5), Feature);
        painter.save();
        painter.setPen(Stroke(QColor(0x3a, 0x3a, 0x4a), 3.5));
        painter.setBrush(QColor(255, 255, 255, 60));
        painter.drawEllipse(eye + QPointF(0, 1), 11, 11);
        painter.restore();
    }
    // A short bridge arc joins the two rims at x 46 to 50.
    Line(painter, Arc(QPointF(46, 42), QPointF(48, 39), QPointF(50, 42)), 3.5, QColor(0x3a, 0x3a, 0x4a));
}

void ShinyEyes(QPainter& painter)
{
    for (QPointF eye : {LeftEye, RightEye}) {
        // Large dark irises with a big glint up-left and a small one lower right.
        Fill(painter, Ellipse(eye + QPointF(0, 1), 8.5, 10.5), Feature);
        Fill(painter, Ellipse(eye + QPointF(-2.5, -3), 3.6, 3.6), Qt::white);
        Fill(painter, Ellipse(eye + QPointF(3, 5), 1.8, 1.8), Qt::white);
    }
}

void CoinEyes(QPainter& painter)
{
    for (QPointF eye : {LeftEye, RightEye}) {
        Shape(painter, Ellipse(eye, 10, 10), QColor(0xf4, 0xb0, 0x1a), 3);
        // A darker ring inside each coin.
        Line(painter, Ellipse(eye, 5.5, 5.5), 2.5, QColor(0xa8, 0x6a, 0x00));
    }
}

void OddEyes(QPainter& painter)
{
    // The left eye is large, with its pupil shifted 2 right; the right eye is a small dot.
    EyeWhite(painter, LeftEye + QPointF(0, -2), 11, 13);
    Pupil(painter, LeftEye + QPointF(2, 0), 5.5);
    Fill(painter, Ellipse(RightEye, 4, 5), Feature);
}

void Brows(QPainter& painter, TBrows kind)
{
    // side -1 is the left brow. Its outer end lies 9 away from the nose and its inner end 9 toward
    // it, both 14 above the eye.
    for (int side : {-1, 1}) {
        const QPointF eye = side < 0 ? LeftEye : RightEye;
        QPointF outerEnd = eye + QPointF(side * 9, -14);
        QPointF innerEnd = eye + QPointF(-side * 9, -14); // towards the nose
        switch (kind) {
        case TBrows::Angry:
            // Angry lowers the inner end 6 and raises the outer end 3: the left brow runs from
            // (26, 25) to (44, 34).
            innerEnd += QPointF(0, 6);
            outerEnd += QPointF(0, -3);
            break;
        case TBrows::Sad:
            innerEnd += QPointF(0, -6);
            outerEnd += QPointF(0, 3);
            break;
        case TBrows::Raised:
            innerEnd += QPointF(0, -4);
            outerEnd += QPointF(0, -4);
            break;
        case TBrows::Flat:
            break;
        }
        QPainterPath brow(outerEnd);
        brow.lineTo(innerEnd);
        Line(painter, brow, 5);
    }
}

void Smile(QPainter& painter, double depth)
{
    Line(painter, Arc(QPointF(28, 62), QPointF(48, 62 + depth * 1.6), QPointF(68, 62)), 6);
}

void Grin(QPainter& painter)
{
    // A closed bowl shape, flat along the top at y 60.
    QPainterPath mouth(QPointF(26, 60));
    mouth.cubicTo(QPointF(28, 88), QPointF(68, 88), QPointF(70, 60));
    mouth.closeSubpath();
    painter.save();
    // Everything is clipped to the mouth so the tongue and the white teeth band stay inside it.
    // The outline is stroked after restore, so it is not clipped.
    painter.setClipPath(mouth);
    Fill(painter, mouth, MouthInside);
    Fill(painter, Ellipse(QPointF(48, 86), 15, 10), Tongue);
    painter.fillRect(QRectF(20, 56, 56, 10), Qt::white);
    painter.restore();
    Line(painter, mouth, 4.5);
}

void Laugh(QPainter& painter)
{
    // Like Grin, but wider and deeper: x 20 to 76, with teeth from y 52.
    QPainterPath mouth(QPointF(20, 56));
    mouth.cubicTo(QPointF(20, 94), QPointF(76, 94), QPointF(76, 56));
    mouth.closeSubpath();
    painter.save();
    painter.setClipPath(mouth);
    Fill(painter, mouth, MouthInside);
    Fill(painter, Ellipse(QPointF(48, 90), 18, 12), Tongue);
    painter.fillRect(QRectF(14, 52, 68, 10), Qt::white);
    painter.restore();
    Line(painter, mouth, 4.5);
}

void Frown(QPainter& painter, double depth)
{
    // The chord is at y 76 and the control above it, so the highest point is 0.8*depth above 76.
    Line(painter, Arc(QPointF(32, 76), QPointF(48, 76 - depth * 1.6), QPointF(64, 76)), 6);
}

void OpenMouth(QPainter& painter, double width, double height, double y)
{
    painter.save();
    painter.setBrush(MouthInside);
    painter.setPen(Stroke(Feature, 4));
    // width and height are full sizes, halved into radii. The ellipse is centred at x 48.
    painter.drawEllipse(QPointF(48, y), width / 2, height / 2);
    painter.restore();
}

void FlatMouth(QPainter& painter, double width)
{
    // A straight line at y 70, centred at x 48.
    Line(painter, Arc(QPointF(48 - width / 2, 70), QPointF(48, 70), QPointF(48 + width / 2, 70)), 6);
}

void WavyMouth(QPainter& painter)
{
    // Four half-waves alternate up and down between y 64 and 76.
    QPainterPath wave(QPointF(30, 72));
    wave.quadTo(QPointF(35, 64), QPointF(40, 70));
    wave.quadTo(QPointF(44, 76), QPointF(48, 70));
    wave.quadTo(QPointF(52, 64), QPointF(56, 70));
    wave.quadTo(QPointF(61, 76), QPointF(66, 68));
    Line(painter, wave, 5);
}

void TongueOut(QPainter& painter, bool sideways)
{
    const double shift = sideways ? 8 : 0;
    QPainterPath tongue;
    tongue.addRoundedRect(QRectF(39 + shift, 64, 18, 22), 9, 9);
    // The tongue is drawn first, then its centre crease. The lip arc at 1365 is stroked over the
    // tongue's top.
    Shape(painter, tongue, Tongue, 3);
    Line(painter, Arc(QPointF(48 + shift, 68), QPointF(48 + shift, 74), QPointF(48 + shift, 78)), 2.5,
         Tongue.darker(140));
    Line(painter, Arc(QPointF(28, 64), QPointF(48, 70), QPointF(68, 62)), 6);
}

void Kiss(QPainter& painter)
{
    // Two bulges to the right make a pucker shape.
    QPainterPath pucker(QPointF(44, 60));
    pucker.quadTo(QPointF(56, 62), QPointF(47, 68));
    pucker.quadTo(QPointF(56, 74), QPointF(44, 76));
    Line(painter, pucker, 5.5);
}

void Teeth(QPainter& painter)
{
    QPainterPath mouth;
    mouth.addRoundedRect(QRectF(26, 62, 44, 16), 7, 7);
    painter.save();
    painter.setBrush(Qt::white);
    painter.setPen(Stroke(Feature, 4));
    painter.drawPath(mouth);
    painter.restore();
    // One horizontal gap line at y 70 and three verticals at x 37, 48 and 59 divide the teeth.
    QPainterPath gaps(QPointF(27, 70));
    gaps.lineTo(QPointF(69, 70));
    for (double x : {37.0, 48.0, 59.0}) {
        gaps.moveTo(QPointF(x, 63));
        gaps.lineTo(QPointF(x, 77));
    }
    Line(painter, gaps, 2.5);
}

// A lopsided curve that rises to the right end at y 62.
void Smirk(QPainter& painter) { Line(painter, Arc(QPointF(34, 72), QPointF(54, 76), QPointF(66, 62)), 6); }

void Zipper(QPainter& painter)
{
    QPainterPath line(QPointF(28, 70));
    line.lineTo(QPointF(68, 70));
    // Ticks at x 32, 38, 44, 50, 56 and 62. The pull tab sits at the right end.
    for (double x = 32; x <= 64; x += 6) {
        line.moveTo(QPointF(x, 65));
        line.lineTo(QPointF(x, 75));
    }
    Line(painter, line, 3.5);
    QPainterPath pull;
    pull.addRoundedRect(QRectF(64, 66, 9, 13), 2, 2);
    Shape(painter, pull, QColor(0xb8, 0xb8, 0xc4), 2.5);
}

// The control point is above the chord, so the mouth bows upward.
void Pout(QPainter& painter) { Line(painter, Arc(QPointF(38, 74), QPointF(50, 62), QPointF(60, 72)), 6); }

void Mask(QPainter& painter)
{
    QPainterPath mask;
    mask.addRoundedRect(QRectF(22, 54, 52, 30), 12, 12);
    Shape(painter, mask, QColor(0xf4, 0xfa, 0xff), 3);
    // Two fold lines, with strings running from the sides toward the ears.
    QPainterPath folds(QPointF(28, 64));
    folds.lineTo(QPointF(68, 64));
    folds.moveTo(QPointF(28, 73));
    folds.lineTo(QPointF(68, 73));
    Line(painter, folds, 2.5, QColor(0x9a, 0xb8, 0xd0));
    QPainterPath strings(QPointF(22, 60));
    strings.lineTo(QPointF(9, 52));
    strings.moveTo(QPointF(74, 60));
    strings.lineTo(QPointF(87, 52));
    Line(painter, strings, 2.5, QColor(0x9a, 0xb8, 0xd0));
}

void Blush(QPainter& painter)
{
    // The blush is translucent (alpha 120), so the skin shows through.
    for (QPointF cheek : {QPointF(24, 60), QPointF(72, 60)})
        Fill(painter, Ellipse(cheek, 9, 5.5), QColor(0xff, 0x5a, 0x6e, 120));
}

// The drop's tip is at (78, 14), on the upper right.
void SweatDrop(QPainter& painter) { Shape(painter, DropPath(QPointF(78, 14), 18), TearBlue, 2.5); }

void Tear(QPainter& painter, bool left)
{
    const QPointF eye = left ? LeftEye : RightEye;
    // Each tip sits 8 below the eye and 5 toward the outside of the face.
    Shape(painter, DropPath(eye + QPointF(left ? -5 : 5, 8), 15), TearBlue, 2.5);
}

void TearStreams(QPainter& painter)
{
    for (QPointF eye : {LeftEye, RightEye}) {
        QPainterPath stream;
        // Each stream is 10 wide and runs from 4 below the eye, y 46 to 90.
        stream.addRoundedRect(QRectF(eye.x() - 5, eye.y() + 4, 10, 44), 5, 5);
        Shape(painter, stream, TearBlue, 2.5);
    }
}

void Zzz(QPainter& painter)
{
    auto z = [&painter](QPointF at, double size) {
        QPainterPath letter(at);
        letter.lineTo(at + QPointF(size, 0));
        letter.lineTo(at + QPointF(0, size));
        letter.lineTo(at + QPointF(size, size));
        // The stroke width scales with the letter: size 12 gives 2.88.
        Line(painter, letter, size * 0.24, QColor(0x2f, 0x7c, 0xd0));
    };
    z(QPointF(62, 6), 12);
    z(QPointF(78, 0), 9);
}

void QuestionMark(QPainter& painter)
{
    QPainterPath hook(QPointF(66, 12));
    hook.cubicTo(QPointF(66, -2), QPointF(90, -2), QPointF(88, 12));
    // The hook curls from x 66 over to 88 and ends at (77, 28); the dot sits below it at y 37.
    hook.cubicTo(QPointF(87, 20), QPointF(77, 20), QPointF(77, 28));
    Line(painter, hook, 6, QColor(0x2f, 0x7c, 0xd0));
    Fill(painter, Ellipse(QPointF(77, 37), 3.8, 3.8), QColor(0x2f, 0x7c, 0xd0));
}

void AngerVein(QPainter& painter)
{
    const QPointF c(72, 20);
    QPainterPath vein;
    for (int i = 0; i < 4; ++i) {
        // Arms point at 45, 135, 225 and 315 degrees. side is perpendicular to dir, giving each
        // arm a curved inner cap and two lines that flare out to distance 11.
        const double angle = M_PI / 4 + i * M_PI / 2;
        const QPointF dir(std::cos(angle), std::sin(angle));
        const QPointF side(-dir.y(), dir.x());
        vein.moveTo(c + dir * 3 + side * 4);
        vein.quadTo(c + dir * 5, c + dir * 3 - side * 4);
        vein.moveTo(c + dir * 3 + side * 4);
        vein.lineTo(c + dir * 11 + side * 3);
        vein.moveTo(c + dir * 3 - side * 4);
        vein.lineTo(c + dir * 11 - side * 3);
    }
    Line(painter, vein, 4.5, QColor(0xd0, 0x20, 0x20));
}

void Halo(QPainter& painter)
{
    painter.save();
    painter.setPen(Stroke(QColor(0xe8, 0xa8, 0x10), 6));
    painter.setBrush(Qt::NoBrush);
    // A wide dark ring with a thin light ring drawn on top.
    painter.drawEllipse(QPointF(48, 8), 24, 6);
    painter.setPen(Stroke(QColor(0xff, 0xe8, 0x80), 2.5));
    painter.drawEllipse(QPointF(48, 8), 24, 6);
    painter.restore();
}

void Horns(QPainter& painter)
{
    for (int side : {-1, 1}) {
        QPainterPath horn(QPointF(48 + side * 16, 14));
        // side -1 is the left horn; each tip rises to y -2.
        horn.quadTo(QPointF(48 + side * 36, 10), QPointF(48 + side * 38, -2));
        horn.quadTo(QPointF(48 + side * 42, 16), QPointF(48 + side * 32, 24));
        horn.closeSubpath();
        Shape(painter, horn, QColor(0x6a, 0x34, 0xa8), 3);
    }
}

void Sparkle(QPainter& painter, QPointF centre, double size)
{
    // Four points, with the inner radius at 30% of size.
    Shape(painter, StarPath(centre, size, size * 0.3, 4), QColor(0xff, 0xd0, 0x30), 2);
}

void Gloom(QPainter& painter)
{
    painter.save();
    QPainterPath head = Ellipse(HeadCentre, HeadRadius - 2, HeadRadius - 2);
    // Clipping to a circle 2 inside the head keeps the lines inside the rim.
    painter.setClipPath(head);
    QPainterPath lines;
    for (double x : {30.0, 40.0, 50.0, 60.0, 70.0}) {
        lines.moveTo(QPointF(x, 8));
        lines.lineTo(QPointF(x, 26));
    }
    Line(painter, lines, 4, QColor(0x4a, 0x3a, 0x7a, 200));
    painter.restore();
}

void ShockShade(QPainter& painter)
{
    painter.save();
    painter.setClipPath(Ellipse(HeadCentre, HeadRadius - 2, HeadRadius - 2));
    QLinearGradient shade(0, 8, 0, 40);
    // The shade fades from alpha 210 at y 8 to 0 at y 40.
    shade.setColorAt(0, QColor(0x4a, 0x6c, 0xd8, 210));
    shade.setColorAt(1, QColor(0x4a, 0x6c, 0xd8, 0));
    painter.fillRect(QRectF(0, 0, 96, 40), shade);
    painter.restore();
}

void Headband(QPainter& painter)
{
    painter.save();
    // The band is clipped at radius 44, the outer edge of the head's 4-pixel rim. The knot is
    // drawn after restore, so it is not clipped.
    painter.setClipPath(Ellipse(HeadCentre, HeadRadius + 2, HeadRadius + 2));
    QPainterPath band(QPointF(4, 26));
    band.quadTo(QPointF(48, 12), QPointF(92, 26));
    band.lineTo(QPointF(92, 34));
    band.quadTo(QPointF(48, 20), QPointF(4, 34));
    band.closeSubpath();
    Shape(painter, band, QColor(0xe0, 0x34, 0x34), 2.5);
    painter.restore();
    Fill(painter, Ellipse(QPointF(48, 22), 5, 5), Qt::white);
    Fill(painter, Ellipse(QPointF(48, 22), 3, 3), QColor(0xe0, 0x34, 0x34));
}

void Thermometer(QPainter& painter)
{
    painter.save();
    // Local coordinates: the stick hangs from (60, 70), tilted 30 degrees, with its red bulb at
    // the far end.
    painter.translate(60, 70);
    painter.rotate(-30);
    QPainterPath stick;
    stick.addRoundedRect(QRectF(-3.5, 0, 7, 30), 3.5, 3.5);
    Shape(painter, stick, QColor(0xe8, 0xf2, 0xfa), 2.5);
    Fill(painter, Ellipse(QPointF(0, 29), 5, 5), QColor(0xe0, 0x34, 0x34));
    painter.fillRect(QRectF(-1.5, 12, 3, 16), QColor(0xe0, 0x34, 0x34));
    painter.restore();
}

void Puff(QPainter& painter)
{
    QPainterPath puff;
    puff.setFillRule(Qt::WindingFill);
    puff.addEllipse(QPointF(74, 70), 8, 6);
    puff.addEllipse(QPointF(84, 66), 7, 6);
    puff.addEllipse(QPointF(82, 76), 6, 5);
    // simplified() merges the three ellipses into one outline, so the rim is not drawn where they
    // overlap.
    Shape(painter, puff.simplified(), QColor(0xe6, 0xf0, 0xf8), 2.5);
}

void Ellipsis(QPainter& painter)
{
    for (double x : {62.0, 73.0, 84.0})
        Fill(painter, Ellipse(QPointF(x, 10), 3.6, 3.6), QColor(0x2f, 0x7c, 0xd0));
}

void Drool(QPainter& painter) { Shape(painter, DropPath(QPointF(62, 68), 16), TearBlue, 2.5); }

void SmallHeart(QPainter& painter, QPointF centre, double size)
{
    // The heart is 0.92*size high, centred on centre.
    Shape(painter, HeartPath(QRectF(centre.x() - size / 2, centre.y() - size / 2, size, size * 0.92)), HeartRed, 2.5);
}

void Hand(QPainter& painter, THandPose pose)
{
    const QColor skin(0xff, 0xd4, 0x5a);
    painter.save();
    // Each pose moves and turns the origin; the hand is then drawn around (0, 0).
    switch (pose) {
    case THandPose::CoverMouth:
        painter.translate(48, 72);
        painter.rotate(-10);
        break;
    case THandPose::Wave:
        painter.translate(80, 64);
        painter.rotate(20);
        break;
    case THandPose::Chin:
        painter.translate(58, 84);
        painter.rotate(-20);
        break;
    case THandPose::Hush:
        painter.translate(50, 70);
        break;
    }
    if (pose == THandPose::Hush) { // one raised finger across the lips
        QPainterPath finger;
        finger.addRoundedRect(QRectF(-5, -18, 10, 30), 5, 5);
        QPainterPath fist;
        fist.addRoundedRect(QRectF(-11, 8, 22, 16), 7, 7);
        // The fist and the raised finger are united into one outline.
        Shape(painter, fist.united(finger), skin, 3);
    } else {
        QPainterPath palm;
        palm.setFillRule(Qt::WindingFill);
        palm.addRoundedRect(QRectF(-12, -6, 24, 20), 8, 8);
        // Finger i starts at x -12 + 6.2i. The outer two start 4 lower, so they are shorter.
        // simplified() merges the palm and fingers into one rim.
        for (int i = 0; i < 4; ++i)
            palm.addRoundedRect(QRectF(-12 + i * 6.2, -16 + (i == 0 || i == 3 ? 4 : 0), 6, 16), 3, 3);
        Shape(painter, palm.simplified(), skin, 3);
    }
    painter.restore();
}

} // namespace kit
