// The symbols of the base emoticon set: hearts, flowers, weather, food, gestures, things and
// animals, each a few filled shapes on the 96 x 96 grid.
#include "emoticon_kit.h"
#include "sky_palette.h"

#include <QLinearGradient>
#include <QPolygonF>
#include <cmath>

namespace kit {
namespace {

// Round caps and joins keep the ends and corners of thick strokes soft after the 96-unit grid is
// scaled down to 24 pixels.
QPen Stroke(const QColor& color, double width)
{
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Strokes a path without filling it, so a closed path such as a Circle stays a ring (the handles
// of Coffee and Trophy). The save/restore pair keeps this pen and brush from leaking into the next
// Shape call on the same painter.
void Line(QPainter& painter, const QPainterPath& path, const QColor& color, double width)
{
    painter.save();
    painter.setPen(Stroke(color, width));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}

QPainterPath Rounded(const QRectF& box, double radius)
{
    // Both corner radii are the same value in grid units, so `radius` half the box height gives
    // pill ends (the thumb, 18 wide with radius 9).
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    return path;
}

// A negative `ry` means "same as rx": Circle(c, 27) is a circle of radius 27, while Circle(c, 38,
// 8) is the flat saucer ellipse under the coffee cup.
QPainterPath Circle(QPointF centre, double rx, double ry = -1)
{
    QPainterPath path;
    path.addEllipse(centre, rx, ry < 0 ? rx : ry);
    return path;
}

QPainterPath Polygon(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    path.addPolygon(QPolygonF(points));
    // Closing the subpath makes the outline join the last point back to the first, so Shape's
    // darker edge runs all the way round.
    path.closeSubpath();
    return path;
}

// A translucent white oval (alpha 140 of 255) with no outline; it is drawn after the shape it sits
// on.
void Gloss(QPainter& painter, QPointF centre, double rx, double ry)
{
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 140));
    painter.drawEllipse(centre, rx, ry);
    painter.restore();
}

// Skin is shared by Thumb, Victory and Fist, which draw their creases in Skin.darker(165).
const QColor Leaf(0x4c, 0xb0, 0x4a);
const QColor Gold(0xf6, 0xb8, 0x1c);
const QColor Skin(0xff, 0xd4, 0x5a);

void Heart(QPainter& p)
{
    Shape(p, HeartPath(QRectF(10, 16, 76, 70)), HeartRed);
    // The gloss sits upper left, the same side the header gives for the lit part of Shape's
    // gradient.
    Gloss(p, QPointF(30, 34), 8, 5);
}

void BrokenHeart(QPainter& p)
{
    const QPainterPath heart = HeartPath(QRectF(12, 16, 72, 68));
    // The two polygons cover the grid's left and right parts and share one zigzag edge, (52,0) to
    // (48,96). Intersecting the heart with each therefore cuts it along a single crack, with no
    // gap or overlap before the halves are moved.
    const QPainterPath left = Polygon({{0, 0}, {52, 0}, {44, 30}, {54, 48}, {42, 66}, {48, 96}, {0, 96}});
    const QPainterPath right = Polygon({{52, 0}, {96, 0}, {96, 96}, {48, 96}, {42, 66}, {54, 48}, {44, 30}});
    p.save();
    // Each half is shifted and turned by 4 degrees in the opposite direction from the other half,
    // which opens the crack. Save/restore keeps the two transforms apart.
    p.translate(-4, 2);
    p.rotate(-4);
    Shape(p, heart.intersected(left), QColor(0xc8, 0x3a, 0x4e));
    p.restore();
    p.save();
    p.translate(6, -2);
    p.rotate(4);
    Shape(p, heart.intersected(right), QColor(0xc8, 0x3a, 0x4e));
    p.restore();
}

void Flower(QPainter& p, const QColor& petals, bool wilted)
{
    QPainterPath stem(QPointF(48, 92));
    // A wilted stem bends right to end at (58,44), under where the tilted head is placed; a fresh
    // stem ends at (48,46), straight under the upright head.
    stem.cubicTo(QPointF(50, 76), QPointF(46, 62), wilted ? QPointF(58, 44) : QPointF(48, 46));
    Line(p, stem, Leaf.darker(120), 6);
    QPainterPath leaf(QPointF(49, 74));
    leaf.quadTo(QPointF(64, 60), QPointF(78, 66));
    leaf.quadTo(QPointF(64, 80), QPointF(49, 74));
    Shape(p, leaf, wilted ? QColor(0x9a, 0x9a, 0x5a) : Leaf, 3);
    p.save();
    if (wilted) {
        // Read right to left, these calls move the head point (48,34) to the origin, turn the head
        // 58 degrees, and put that point at (62,40), so the head droops beside the bent stem tip.
        p.translate(62, 40);
        p.rotate(58);
        p.translate(-48, -34);
    }
    QPainterPath head;
    // Winding fill with simplified() merges the three overlapping ellipses into one outline.
    // Without it, Shape would stroke each ellipse and draw lines inside the flower head.
    head.setFillRule(Qt::WindingFill);
    head.addEllipse(QPointF(48, 32), 22, 20);
    head.addEllipse(QPointF(34, 24), 10, 10);
    head.addEllipse(QPointF(62, 24), 10, 10);
    Shape(p, head.simplified(), petals, 3.5);
    QPainterPath swirl(QPointF(40, 30));
    swirl.cubicTo(QPointF(40, 20), QPointF(58, 20), QPointF(56, 32));
    swirl.cubicTo(QPointF(54, 40), QPointF(42, 40), QPointF(44, 30));
    Line(p, swirl, petals.darker(150), 3.5);
    p.restore();
    // The fallen petal is drawn after restore(), in untransformed grid coordinates.
    if (wilted)
        Shape(p, Circle(QPointF(74, 86), 6, 4), petals, 2.5);
}

void Sun(QPainter& p)
{
    QPainterPath rays;
    rays.setFillRule(Qt::WindingFill);
    // There are eight rays 45 degrees apart. Each is a triangle with a 16-unit-wide base centred
    // 28 units out, and its tip 16 units further out. For i = 0 the triangle is (76,56), (92,48),
    // (76,40).
    for (int i = 0; i < 8; ++i) {
        const double angle = i * M_PI / 4;
        const QPointF dir(std::cos(angle), std::sin(angle));
        const QPointF side(-dir.y(), dir.x());
        const QPointF base(48 + dir.x() * 28, 48 + dir.y() * 28);
        rays.addPolygon(QPolygonF({base + side * 8, base + dir * 16, base - side * 8}));
        rays.closeSubpath();
    }
    Shape(p, rays.simplified(), QColor(0xff, 0x9a, 0x1a), 3);
    // The disc of radius 27 is drawn after the rays and covers the bases of the triangles.
    Shape(p, Circle(QPointF(48, 48), 27), QColor(0xff, 0xc8, 0x2a), 3.5);
    Gloss(p, QPointF(40, 38), 9, 6);
}

void Moon(QPainter& p)
{
    // Subtracting a circle shifted up and to the right leaves a crescent open toward the upper
    // right. The two stars sit in that bite.
    const QPainterPath crescent = Circle(QPointF(46, 50), 34).subtracted(Circle(QPointF(64, 40), 30));
    Shape(p, crescent, QColor(0xff, 0xd0, 0x3a), 3.5);
    Shape(p, StarPath(QPointF(72, 64), 10, 4), QColor(0xff, 0xe0, 0x6a), 2.5);
    Shape(p, StarPath(QPointF(80, 24), 7, 3), QColor(0xff, 0xe0, 0x6a), 2);
}

void BigStar(QPainter& p)
{
    Shape(p, StarPath(QPointF(48, 52), 44, 19), QColor(0xff, 0xc0, 0x20), 4);
    Gloss(p, QPointF(42, 40), 7, 4);
}

void Cloud(QPainter& p, const QColor& color, double top = 20)
{
    // The cloud box spans x 6 to 90 and is 50 tall; `top` moves it vertically, 20 by default.
    Shape(p, sky::Cloud(QRectF(6, top, 84, 50)), color, 3.5);
}

void Rain(QPainter& p)
{
    for (QPointF at : {QPointF(28, 64), QPointF(50, 70), QPointF(70, 62)})
        Shape(p, DropPath(at, 20), TearBlue, 2.5);
    // The cloud is raised to top 8 and drawn after the drops, so it lies above them wherever they
    // overlap.
    Cloud(p, QColor(0xc4, 0xd2, 0xe0), 8);
}

void Snowflake(QPainter& p)
{
    QPainterPath flake;
    for (int i = 0; i < 6; ++i) {
        // The arms are 60 degrees apart. The -90 degree offset points the first arm straight up,
        // since y grows downward. Each arm is 40 long, with a V branch 24 out whose tips lie 11 to
        // either side and 9 further out.
        const double angle = i * M_PI / 3 - M_PI / 2;
        const QPointF dir(std::cos(angle), std::sin(angle));
        const QPointF side(-dir.y(), dir.x());
        const QPointF c(48, 48);
        flake.moveTo(c);
        flake.lineTo(c + dir * 40);
        const QPointF branch = c + dir * 24;
        flake.moveTo(branch + side * 11 + dir * 9);
        flake.lineTo(branch);
        flake.lineTo(branch - side * 11 + dir * 9);
    }
    // The same open path is stroked twice, first 9 wide and dark, then 4.5 wide and light. This
    // leaves a light line with a dark border of 2.25 on each side.
    Line(p, flake, QColor(0x2a, 0x7c, 0xc8), 9);
    Line(p, flake, QColor(0xd8, 0xf0, 0xff), 4.5);
}

void Lightning(QPainter& p)
{
    Shape(p, Polygon({{56, 4}, {20, 54}, {44, 54}, {34, 92}, {76, 36}, {52, 36}, {66, 4}}), QColor(0xff, 0xc8, 0x1a),
          4);
}

void Rainbow(QPainter& p)
{
    const QColor bands[] = {QColor(0xe8, 0x40, 0x40), QColor(0xf5, 0x9a, 0x22), QColor(0xf8, 0xd8, 0x2a),
                            QColor(0x5c, 0xbc, 0x4c), QColor(0x3c, 0x8c, 0xe0), QColor(0x8a, 0x5a, 0xcc)};
    for (int i = 0; i < 6; ++i) {
        // Radii run 40, 34, 28, 22, 16, 10. The 6.5 pen is wider than the 6-unit spacing, so
        // neighbouring bands overlap slightly and leave no gaps.
        const double radius = 40 - i * 6;
        p.save();
        p.setPen(QPen(bands[i], 6.5, Qt::SolidLine, Qt::FlatCap));
        p.setBrush(Qt::NoBrush);
        // Qt's arc angles are in sixteenths of a degree, so 0 to 180*16 is the upper half-circle
        // around (48,70). Flat caps end each band exactly on the line y = 70.
        p.drawArc(QRectF(48 - radius, 70 - radius, radius * 2, radius * 2), 0, 180 * 16);
        p.restore();
    }
    // The clouds are drawn last so they sit over the outer band ends at each foot of the rainbow.
    Shape(p, sky::Cloud(QRectF(0, 58, 30, 22)), Qt::white, 3);
    Shape(p, sky::Cloud(QRectF(66, 58, 30, 22)), Qt::white, 3);
}

void Cake(QPainter& p)
{
    Shape(p, Rounded(QRectF(14, 46, 68, 40), 8), QColor(0xf4, 0xa0, 0xb8), 3.5);
    QPainterPath icing(QPointF(14, 56));
    icing.lineTo(QPointF(14, 50));
    icing.quadTo(QPointF(14, 44), QPointF(22, 44));
    icing.lineTo(QPointF(74, 44));
    icing.quadTo(QPointF(82, 44), QPointF(82, 50));
    icing.lineTo(QPointF(82, 58));
    // Each step adds one scallop 11.3 wide, curving from y 58 toward a control point at y 68, and
    // moving leftward from the right edge.
    for (double x = 82; x > 14; x -= 11.3)
        icing.quadTo(QPointF(x - 5.6, 68), QPointF(x - 11.3, 58));
    icing.closeSubpath();
    Shape(p, icing, QColor(0xff, 0xf8, 0xf0), 3);
    // The candle starts at y 18. The flame is a drop with its tip at (48,2), so it stands above
    // the candle.
    Shape(p, Rounded(QRectF(44, 18, 8, 27), 3), QColor(0x6c, 0xb4, 0xf0), 2.5);
    Shape(p, DropPath(QPointF(48, 2), 16), QColor(0xff, 0xa0, 0x1a), 2.5);
}

void Gift(QPainter& p)
{
    Shape(p, Rounded(QRectF(14, 40, 68, 48), 5), QColor(0xe0, 0x40, 0x50), 3.5);
    // The lid is wider than the box and drawn after it, so it overlaps the box's top edge.
    Shape(p, Rounded(QRectF(10, 30, 76, 16), 4), QColor(0xe8, 0x50, 0x60), 3.5);
    // The ribbon is a plain fill with no outline. It runs from the lid down through the box.
    p.fillRect(QRectF(43, 31, 10, 56), QColor(0xff, 0xd0, 0x40));
    for (int side : {-1, 1}) {
        QPainterPath loop(QPointF(48, 30));
        // The cubic starts and ends at the knot (48,30), so each loop is a closed teardrop. `side`
        // mirrors it left or right of x = 48.
        loop.cubicTo(QPointF(48 + side * 10, 6), QPointF(48 + side * 34, 10), QPointF(48, 30));
        Shape(p, loop, QColor(0xff, 0xc8, 0x30), 3);
    }
}

void Coffee(QPainter& p)
{
    Shape(p, Circle(QPointF(46, 82), 38, 8), QColor(0xf0, 0xf4, 0xf8), 3);
    // The handle is an unfilled ring centred at x 74. The cup, drawn after it, hides the ring's
    // left part.
    Line(p, Circle(QPointF(74, 58), 10, 11), QColor(0xb0, 0xb8, 0xc4), 5);
    QPainterPath cup(QPointF(18, 38));
    cup.lineTo(QPointF(74, 38));
    cup.cubicTo(QPointF(74, 66), QPointF(66, 80), QPointF(46, 80));
    cup.cubicTo(QPointF(26, 80), QPointF(18, 66), QPointF(18, 38));
    Shape(p, cup, QColor(0xf6, 0xf8, 0xfb), 3.5);
    // A flat ellipse on the rim, drawn last, forms the visible surface of the drink.
    Shape(p, Circle(QPointF(46, 40), 26, 5), QColor(0x8a, 0x52, 0x2a), 2.5);
    for (double x : {36.0, 50.0}) {
        QPainterPath steam(QPointF(x, 30));
        steam.cubicTo(QPointF(x - 8, 22), QPointF(x + 8, 16), QPointF(x, 6));
        Line(p, steam, QColor(0xa8, 0xb4, 0xc0), 4);
    }
}

void Beer(QPainter& p)
{
    // The handle ring (x 62 to 82) is stroked first, so the glass (x 16 to 66) covers its left
    // edge.
    Line(p, Rounded(QRectF(62, 40, 20, 30), 8), QColor(0xc0, 0x86, 0x10), 7);
    Shape(p, Rounded(QRectF(16, 30, 50, 60), 6), QColor(0xf8, 0xb8, 0x24), 3.5);
    QPainterPath foam;
    foam.setFillRule(Qt::WindingFill);
    foam.addEllipse(QPointF(24, 30), 12, 10);
    foam.addEllipse(QPointF(42, 24), 14, 12);
    foam.addEllipse(QPointF(60, 30), 11, 10);
    // The bar bridges the three foam bubbles across the full glass width before simplified()
    // merges them into one outline.
    foam.addRect(QRectF(14, 28, 54, 10));
    Shape(p, foam.simplified(), QColor(0xff, 0xfc, 0xf2), 3);
    p.save();
    p.setPen(Stroke(QColor(255, 255, 255, 150), 4));
    for (double x : {28.0, 40.0, 52.0})
        p.drawLine(QPointF(x, 50), QPointF(x, 80));
    p.restore();
}

void Watermelon(QPainter& p)
{
    QPainterPath rind;
    rind.moveTo(6, 34);
    // The ellipse's centre is at y 34 and its left point is (6,34). Starting at 180 degrees and
    // sweeping 180 in Qt's counter-clockwise sense traces the lower half. closeSubpath then adds
    // the flat top edge.
    rind.arcTo(QRectF(6, -10, 84, 88), 180, 180);
    rind.closeSubpath();
    Shape(p, rind, QColor(0x3a, 0x9a, 0x3c), 3.5);
    QPainterPath flesh;
    flesh.moveTo(14, 34);
    // The same construction with a smaller rect, centre y 34 and left point (14,34), gives the
    // flesh inside the rind.
    flesh.arcTo(QRectF(14, -2, 68, 72), 180, 180);
    flesh.closeSubpath();
    p.save();
    // The flesh is drawn directly instead of through Shape, so its edge is a pale rim stroke
    // rather than a darker shade of its fill.
    p.setPen(Stroke(QColor(0xf0, 0xf6, 0xe0), 4));
    p.setBrush(QColor(0xf0, 0x4a, 0x50));
    p.drawPath(flesh);
    p.restore();
    for (QPointF seed : {QPointF(32, 44), QPointF(48, 52), QPointF(64, 44), QPointF(40, 60), QPointF(56, 60)})
        Shape(p, Circle(seed, 2.8, 4), QColor(0x30, 0x20, 0x20), 0);
}

void Apple(QPainter& p)
{
    QPainterPath apple(QPointF(48, 30));
    // The four cubics mirror each other about x = 48. They start and end at the dip (48,30),
    // giving the two top lobes and the dimpled bottom.
    apple.cubicTo(QPointF(30, 16), QPointF(8, 30), QPointF(12, 56));
    apple.cubicTo(QPointF(16, 82), QPointF(34, 94), QPointF(48, 86));
    apple.cubicTo(QPointF(62, 94), QPointF(80, 82), QPointF(84, 56));
    apple.cubicTo(QPointF(88, 30), QPointF(66, 16), QPointF(48, 30));
    Shape(p, apple, QColor(0xe0, 0x34, 0x3c), 3.5);
    QPainterPath stem(QPointF(48, 32));
    stem.quadTo(QPointF(48, 18), QPointF(54, 10));
    Line(p, stem, QColor(0x6a, 0x40, 0x20), 5);
    QPainterPath leaf(QPointF(52, 20));
    leaf.quadTo(QPointF(62, 4), QPointF(80, 10));
    leaf.quadTo(QPointF(70, 26), QPointF(52, 20));
    Shape(p, leaf, Leaf, 3);
    Gloss(p, QPointF(30, 48), 6, 10);
}

void RiceBowl(QPainter& p)
{
    // The chopsticks are drawn first, so the rice and bowl cover their lower ends.
    p.save();
    p.setPen(Stroke(QColor(0x8a, 0x5a, 0x2a), 5));
    p.drawLine(QPointF(60, 8), QPointF(40, 46));
    p.drawLine(QPointF(72, 12), QPointF(48, 48));
    p.restore();
    QPainterPath rice;
    rice.setFillRule(Qt::WindingFill);
    // Mounds are placed at x = 20, 34, 48, 62 and 76. The three with x between 30 and 66 are
    // raised by 8 to y 38, which makes a heap.
    for (double x = 20; x <= 76; x += 14)
        rice.addEllipse(QPointF(x, 46 - (x > 30 && x < 66 ? 8 : 0)), 12, 12);
    Shape(p, rice.simplified(), QColor(0xfc, 0xfc, 0xf6), 3);
    QPainterPath bowl(QPointF(8, 48));
    bowl.lineTo(QPointF(88, 48));
    bowl.cubicTo(QPointF(88, 78), QPointF(68, 86), QPointF(48, 86));
    bowl.cubicTo(QPointF(28, 86), QPointF(8, 78), QPointF(8, 48));
    // The bowl's top edge is at y 48 and it is drawn after the rice, so it hides the lower half of
    // the mounds.
    Shape(p, bowl, QColor(0x4a, 0x8e, 0xd8), 3.5);
    p.fillRect(QRectF(14, 58, 68, 5), QColor(255, 255, 255, 170));
}

void Lollipop(QPainter& p)
{
    p.save();
    p.setPen(Stroke(QColor(0xf2, 0xe8, 0xd8), 7));
    p.drawLine(QPointF(54, 56), QPointF(80, 92));
    p.restore();
    Shape(p, Circle(QPointF(42, 40), 32), QColor(0xf0, 0x60, 0xa8), 3.5);
    QPainterPath swirl(QPointF(42, 40));
    // Each step turns 0.26 radians and moves 0.46 units out. After 60 steps the spiral has made
    // about 2.5 turns and reached radius 27.6, inside the 32-unit candy.
    for (int step = 1; step <= 60; ++step) {
        const double angle = step * 0.26;
        const double radius = step * 0.46;
        swirl.lineTo(QPointF(42 + radius * std::cos(angle), 40 + radius * std::sin(angle)));
    }
    Line(p, swirl, QColor(0xff, 0xf0, 0xf6), 5);
}

// A fist with the thumb up; turned over for thumbs down.
void Thumb(QPainter& p, bool up)
{
    p.save();
    if (!up) {
        // Translate then rotate 180 maps each point (x,y) to (96-x, 96-y). That mirrors the
        // drawing through the centre (48,48), so the thumb points down and the cuff moves to the
        // right.
        p.translate(96, 96);
        p.rotate(180);
    }
    QPainterPath thumb = Rounded(QRectF(36, 6, 18, 44), 9);
    QPainterPath fist = Rounded(QRectF(22, 38, 50, 48), 12);
    // The thumb and fist are united into one outline before Shape, so no seam is stroked where
    // they overlap.
    Shape(p, fist.united(thumb), Skin, 3.5);
    QPainterPath fingers;
    for (double y : {50.0, 61.0, 72.0}) {
        fingers.moveTo(QPointF(52, y));
        fingers.lineTo(QPointF(70, y));
    }
    Line(p, fingers, Skin.darker(165), 3);
    Shape(p, Rounded(QRectF(12, 40, 12, 44), 4), up ? QColor(0x3c, 0x8c, 0xe0) : QColor(0x9a, 0xa8, 0xb8), 3);
    p.restore();
}

void Victory(QPainter& p)
{
    p.save();
    // The origin moves to the base of the fingers. The two finger rects, one each side of x = 0,
    // are then turned ±14 degrees about that point and splay into a V.
    p.translate(48, 60);
    for (int side : {-1, 1}) {
        p.save();
        p.rotate(side * 14);
        Shape(p, Rounded(QRectF(-8 + side * 7, -54, 15, 52), 7.5), Skin, 3.5);
        p.restore();
    }
    // The palm is drawn after the fingers and covers their bases.
    Shape(p, Rounded(QRectF(-24, -10, 46, 40), 12), Skin, 3.5);
    QPainterPath thumb(QPointF(-22, 6));
    thumb.quadTo(QPointF(2, 4), QPointF(10, 14));
    Line(p, thumb, Skin.darker(165), 3);
    p.restore();
}

void Fist(QPainter& p)
{
    Shape(p, Rounded(QRectF(16, 22, 64, 56), 16), Skin, 3.5);
    QPainterPath knuckles;
    for (double x : {32.0, 48.0, 64.0}) {
        knuckles.moveTo(QPointF(x, 24));
        knuckles.lineTo(QPointF(x, 46));
    }
    // This curve after the three knuckle lines marks the folded thumb across the fist.
    knuckles.moveTo(QPointF(18, 56));
    knuckles.quadTo(QPointF(44, 50), QPointF(62, 60));
    Line(p, knuckles, Skin.darker(165), 3);
    Shape(p, Rounded(QRectF(22, 76, 52, 14), 4), QColor(0x3c, 0x8c, 0xe0), 3);
}

void Bomb(QPainter& p)
{
    QPainterPath fuse(QPointF(60, 28));
    fuse.quadTo(QPointF(70, 8), QPointF(82, 14));
    Line(p, fuse, QColor(0x8a, 0x6a, 0x40), 5);
    // A six-point spark is centred near the fuse's end at (82,14).
    Shape(p, StarPath(QPointF(84, 12), 11, 4, 6), QColor(0xff, 0x9a, 0x1a), 2);
    Shape(p, Rounded(QRectF(50, 22, 18, 16), 3), QColor(0x5a, 0x5a, 0x68), 3);
    // The ball is drawn after the cap and covers its lower part, so the cap appears to sit in the
    // ball.
    Shape(p, Circle(QPointF(42, 58), 32), QColor(0x38, 0x3c, 0x48), 3.5);
    Gloss(p, QPointF(30, 46), 8, 6);
}

void Fire(QPainter& p)
{
    // The outer flame starts and ends at (48,92). The middle cubics make a lower left tongue and a
    // tall tip at (54,4).
    QPainterPath outer(QPointF(48, 92));
    outer.cubicTo(QPointF(18, 92), QPointF(8, 64), QPointF(26, 42));
    outer.cubicTo(QPointF(28, 56), QPointF(36, 58), QPointF(38, 52));
    outer.cubicTo(QPointF(32, 30), QPointF(46, 14), QPointF(54, 4));
    outer.cubicTo(QPointF(56, 22), QPointF(88, 38), QPointF(82, 66));
    outer.cubicTo(QPointF(78, 84), QPointF(64, 92), QPointF(48, 92));
    Shape(p, outer, QColor(0xf4, 0x5a, 0x1c), 3.5);
    QPainterPath inner(QPointF(48, 88));
    inner.cubicTo(QPointF(32, 88), QPointF(30, 70), QPointF(42, 54));
    inner.cubicTo(QPointF(44, 66), QPointF(52, 66), QPointF(54, 56));
    inner.cubicTo(QPointF(66, 66), QPointF(66, 88), QPointF(48, 88));
    // The core has outline 0, unlike the 3.5 on the outer flame.
    Shape(p, inner, QColor(0xff, 0xd0, 0x3a), 0);
}

void Music(QPainter& p)
{
    const QColor note(0x3a, 0x6c, 0xd8);
    // The slanted beam is drawn first. The stems follow, and the note heads are drawn last over
    // the stem bottoms.
    Shape(p, Polygon({{34, 22}, {80, 10}, {80, 22}, {34, 34}}), note, 3);
    p.save();
    p.setPen(Stroke(note.darker(150), 6));
    p.drawLine(QPointF(36, 26), QPointF(36, 72));
    p.drawLine(QPointF(78, 14), QPointF(78, 62));
    p.restore();
    Shape(p, Circle(QPointF(26, 74), 13, 10), note, 3);
    Shape(p, Circle(QPointF(68, 64), 13, 10), note, 3);
}

void Balloon(QPainter& p)
{
    // The string and knot come first; the balloon's lower edge at y 70 covers the top of the knot.
    QPainterPath string(QPointF(48, 70));
    string.cubicTo(QPointF(40, 80), QPointF(56, 84), QPointF(46, 94));
    Line(p, string, QColor(0x80, 0x80, 0x90), 2.5);
    Shape(p, Polygon({{48, 64}, {42, 74}, {54, 74}}), QColor(0xe0, 0x40, 0x50), 2.5);
    Shape(p, Circle(QPointF(48, 38), 28, 32), QColor(0xe8, 0x44, 0x56), 3.5);
    Gloss(p, QPointF(38, 26), 6, 9);
}

void Bulb(QPainter& p)
{
    p.save();
    p.setPen(Stroke(QColor(0xff, 0xb8, 0x1a), 4));
    for (int i = 0; i < 5; ++i) {
        // The angles run from pi to 2 pi in steps of 45 degrees. With y growing downward this fans
        // five short rays (radius 36 to 44) over the left, top and right of the glass.
        const double angle = M_PI + i * M_PI / 4;
        const QPointF dir(std::cos(angle), std::sin(angle));
        p.drawLine(QPointF(48, 38) + dir * 36, QPointF(48, 38) + dir * 44);
    }
    p.restore();
    QPainterPath glass(QPointF(36, 62));
    glass.cubicTo(QPointF(14, 44), QPointF(26, 10), QPointF(48, 10));
    glass.cubicTo(QPointF(70, 10), QPointF(82, 44), QPointF(60, 62));
    // Closing the path adds a straight bottom edge from x 36 to 60. The metal base drawn next
    // covers that edge.
    glass.closeSubpath();
    Shape(p, glass, QColor(0xff, 0xe0, 0x4a), 3.5);
    Shape(p, Rounded(QRectF(35, 62, 26, 20), 4), QColor(0xa8, 0xb0, 0xbc), 3);
    p.save();
    p.setPen(Stroke(QColor(0x70, 0x78, 0x84), 2.5));
    p.drawLine(QPointF(37, 69), QPointF(59, 69));
    p.drawLine(QPointF(37, 75), QPointF(59, 75));
    p.restore();
    Shape(p, Rounded(QRectF(41, 82, 14, 8), 3), QColor(0x70, 0x78, 0x84), 2);
    Gloss(p, QPointF(38, 26), 5, 8);
}

void Trophy(QPainter& p)
{
    // The handle rings are stroked before the cup so the cup covers their inner halves.
    for (int side : {-1, 1})
        Line(p, Circle(QPointF(48 + side * 28, 30), 10, 12), Gold.darker(140), 6);
    QPainterPath cup(QPointF(24, 12));
    cup.lineTo(QPointF(72, 12));
    cup.cubicTo(QPointF(72, 46), QPointF(60, 58), QPointF(48, 58));
    cup.cubicTo(QPointF(36, 58), QPointF(24, 46), QPointF(24, 12));
    Shape(p, cup, Gold, 3.5);
    Shape(p, Rounded(QRectF(42, 56, 12, 16), 2), Gold.darker(115), 3);
    Shape(p, Rounded(QRectF(26, 72, 44, 16), 4), QColor(0x8a, 0x5a, 0x2a), 3);
    Shape(p, StarPath(QPointF(48, 30), 10, 4), QColor(0xff, 0xf0, 0xa0), 2);
}

void Football(QPainter& p)
{
    Shape(p, Circle(QPointF(48, 48), 40), QColor(0xfa, 0xfa, 0xfa), 3.5);
    p.save();
    // Clipping to radius 38, just inside the 40-radius outline, keeps the patches and seams from
    // painting over the ball's edge.
    p.setClipPath(Circle(QPointF(48, 48), 38));
    const QColor patch(0x30, 0x30, 0x38);
    Shape(p, StarPath(QPointF(48, 48), 13, 13, 5), patch, 0);
    for (int i = 0; i < 5; ++i) {
        const double angle = -M_PI / 2 + i * 2 * M_PI / 5;
        const QPointF dir(std::cos(angle), std::sin(angle));
        // The five outer patches sit at radius 40, right on the rim, so the clip shows only their
        // inner part. The first is straight up and the rest follow every 72 degrees.
        Shape(p, StarPath(QPointF(48, 48) + dir * 40, 12, 12, 5), patch, 0);
        QPainterPath seam(QPointF(48, 48) + dir * 13);
        seam.lineTo(QPointF(48, 48) + dir * 30);
        Line(p, seam, patch, 3);
    }
    p.restore();
}

void Basketball(QPainter& p)
{
    Shape(p, Circle(QPointF(48, 48), 40), QColor(0xf0, 0x8a, 0x2a), 3.5);
    p.save();
    // The seam ends (6 and 90) reach past the ball's 8-to-88 extent; the clip trims them to the
    // circle.
    p.setClipPath(Circle(QPointF(48, 48), 39));
    const QColor seam(0x5a, 0x2a, 0x0a);
    QPainterPath seams(QPointF(48, 6));
    seams.lineTo(QPointF(48, 90));
    seams.moveTo(QPointF(6, 48));
    seams.lineTo(QPointF(90, 48));
    seams.moveTo(QPointF(20, 14));
    seams.quadTo(QPointF(40, 48), QPointF(20, 82));
    seams.moveTo(QPointF(76, 14));
    seams.quadTo(QPointF(56, 48), QPointF(76, 82));
    Line(p, seams, seam, 3.5);
    p.restore();
}

// An animal face: head, ears and a muzzle drawn by the caller on top.
void Cat(QPainter& p)
{
    const QColor fur(0xf2, 0xa8, 0x4a);
    // `side` mirrors each part about x = 48. The ears are drawn before the head so the head covers
    // their bases.
    for (int side : {-1, 1})
        Shape(p, Polygon({{48.0 + side * 36, 6}, {48.0 + side * 12, 26}, {48.0 + side * 38, 40}}), fur, 3.5);
    Shape(p, Circle(QPointF(48, 54), 38, 34), fur, 3.5);
    for (int side : {-1, 1})
        Shape(p, Circle(QPointF(48 + side * 14, 48), 5, 7), QColor(0x3a, 0x2a, 0x10), 0);
    Shape(p, Polygon({{43, 60}, {53, 60}, {48, 66}}), QColor(0xe8, 0x60, 0x80), 2);
    QPainterPath whiskers;
    for (int side : {-1, 1})
        for (double dy : {-4.0, 4.0}) {
            whiskers.moveTo(QPointF(48 + side * 14, 66));
            whiskers.lineTo(QPointF(48 + side * 38, 66 + dy * 2));
        }
    // Two quads meet at the nose tip (48,66), forming the split mouth below the nose.
    whiskers.moveTo(QPointF(40, 72));
    whiskers.quadTo(QPointF(48, 78), QPointF(48, 66));
    whiskers.quadTo(QPointF(48, 78), QPointF(56, 72));
    Line(p, whiskers, QColor(0x6a, 0x40, 0x10), 2.5);
}

void Dog(QPainter& p)
{
    const QColor fur(0xd8, 0xa8, 0x6c);
    Shape(p, Circle(QPointF(48, 52), 36, 34), fur, 3.5);
    // The ears are drawn after the head and hang over its sides.
    for (int side : {-1, 1}) {
        QPainterPath ear(QPointF(48 + side * 24, 22));
        ear.cubicTo(QPointF(48 + side * 48, 18), QPointF(48 + side * 50, 50), QPointF(48 + side * 38, 64));
        ear.cubicTo(QPointF(48 + side * 30, 54), QPointF(48 + side * 30, 36), QPointF(48 + side * 24, 22));
        Shape(p, ear, QColor(0x8a, 0x5a, 0x30), 3);
    }
    Shape(p, Circle(QPointF(48, 68), 18, 14), QColor(0xf6, 0xe2, 0xc4), 2.5);
    for (int side : {-1, 1})
        Shape(p, Circle(QPointF(48 + side * 14, 46), 4.5, 6), QColor(0x3a, 0x2a, 0x10), 0);
    Shape(p, Circle(QPointF(48, 62), 7, 5), QColor(0x30, 0x24, 0x20), 0);
    QPainterPath mouth(QPointF(40, 74));
    mouth.quadTo(QPointF(48, 80), QPointF(48, 67));
    mouth.quadTo(QPointF(48, 80), QPointF(56, 74));
    Line(p, mouth, QColor(0x30, 0x24, 0x20), 2.5);
}

void Pig(QPainter& p)
{
    const QColor pink(0xf8, 0xa8, 0xbc);
    // The ears come first so the head covers their bases. The snout, drawn after the eyes, carries
    // the two nostrils.
    for (int side : {-1, 1})
        Shape(p, Polygon({{48.0 + side * 32, 8}, {48.0 + side * 14, 22}, {48.0 + side * 36, 32}}), pink.darker(110), 3);
    Shape(p, Circle(QPointF(48, 54), 38, 34), pink, 3.5);
    for (int side : {-1, 1})
        Shape(p, Circle(QPointF(48 + side * 16, 44), 4.5, 6), QColor(0x3a, 0x2a, 0x30), 0);
    Shape(p, Circle(QPointF(48, 64), 16, 11), QColor(0xf2, 0x84, 0xa0), 3);
    for (int side : {-1, 1})
        Shape(p, Circle(QPointF(48 + side * 6, 64), 3, 4.5), QColor(0xa0, 0x40, 0x5a), 0);
}

void Ladybug(QPainter& p)
{
    QPainterPath legs;
    // Three legs per side radiate from the centre line; the body is drawn later over their inner
    // parts.
    for (int side : {-1, 1})
        for (double y : {44.0, 58.0, 72.0}) {
            legs.moveTo(QPointF(48, y));
            legs.lineTo(QPointF(48 + side * 42, y + 6));
        }
    Line(p, legs, QColor(0x22, 0x22, 0x28), 3.5);
    // The head is drawn before the body, so only its top (y 9 to 26) shows above the shell.
    Shape(p, Circle(QPointF(48, 22), 16, 13), QColor(0x30, 0x30, 0x38), 3);
    Shape(p, Circle(QPointF(48, 58), 34, 32), QColor(0xe0, 0x30, 0x30), 3.5);
    p.save();
    p.setPen(Stroke(QColor(0x22, 0x22, 0x28), 3));
    p.drawLine(QPointF(48, 28), QPointF(48, 90));
    p.restore();
    for (QPointF spot :
         {QPointF(32, 48), QPointF(64, 48), QPointF(30, 70), QPointF(66, 70), QPointF(40, 82), QPointF(56, 82)})
        Shape(p, Circle(spot, 6), QColor(0x22, 0x22, 0x28), 0);
    for (int side : {-1, 1})
        Shape(p, Circle(QPointF(48 + side * 7, 18), 3), Qt::white, 0);
}

void Clover(QPainter& p)
{
    QPainterPath stem(QPointF(48, 50));
    stem.quadTo(QPointF(52, 76), QPointF(66, 92));
    Line(p, stem, Leaf.darker(130), 6);
    // Each heart's box lies 4 to 44 units above the translated origin. Turning by 45, 135, 225 and
    // 315 degrees spreads the four leaves diagonally around (48,48).
    for (int i = 0; i < 4; ++i) {
        p.save();
        p.translate(48, 48);
        p.rotate(i * 90 + 45);
        Shape(p, HeartPath(QRectF(-18, -44, 36, 40)), Leaf, 3);
        p.restore();
    }
    // The small dot is drawn last and covers the point where the leaves meet.
    Shape(p, Circle(QPointF(48, 48), 5), Leaf.darker(120), 0);
}

} // namespace

// These 37 entries follow the face list in MakeEmoticons, so their order is the order of lines in
// basepic.txt. Together with the faces they must total 96. No shortcut may begin another, and no
// two pictures may render to identical bytes, or MakeEmoticons fails.
std::vector<TEmoticon> SymbolEmoticons()
{
    // The names are UTF-8 string literals, as TEmoticon expects. The lambdas fix the arguments of
    // shared drawings such as Flower and Thumb.
    return {
        {"爱心", "aix", Heart},
        {"心碎", "xs", BrokenHeart},
        {"玫瑰", "mg", [](QPainter& p) { Flower(p, QColor(0xe0, 0x2c, 0x48), false); }},
        {"凋谢", "diao", [](QPainter& p) { Flower(p, QColor(0x9a, 0x6a, 0x5a), true); }},
        {"太阳", "ty", Sun},
        {"月亮", "yl", Moon},
        {"星星", "xing", BigStar},
        {"多云", "duoy", [](QPainter& p) { Cloud(p, QColor(0xf6, 0xfa, 0xff)); }},
        {"下雨", "xiay", Rain},
        {"雪花", "xhua", Snowflake},
        {"闪电", "shd", Lightning},
        {"彩虹", "caih", Rainbow},
        {"蛋糕", "dg", Cake},
        {"礼物", "lw", Gift},
        {"咖啡", "kf", Coffee},
        {"啤酒", "pj", Beer},
        {"西瓜", "xg", Watermelon},
        {"苹果", "pg", Apple},
        {"米饭", "mf", RiceBowl},
        {"棒棒糖", "tang", Lollipop},
        {"强", "qiang", [](QPainter& p) { Thumb(p, true); }},
        {"弱", "ruo", [](QPainter& p) { Thumb(p, false); }},
        {"胜利", "sl", Victory},
        {"拳头", "qt", Fist},
        {"炸弹", "zhd", Bomb},
        {"火", "huo", Fire},
        {"音乐", "yy", Music},
        {"气球", "qiq", Balloon},
        {"灯泡", "dp", Bulb},
        {"奖杯", "jb", Trophy},
        {"足球", "zq", Football},
        {"篮球", "lq", Basketball},
        {"小猫", "xm", Cat},
        {"小狗", "gou", Dog},
        {"猪头", "zt", Pig},
        {"瓢虫", "pc", Ladybug},
        {"四叶草", "syc", Clover},
    };
}

} // namespace kit
