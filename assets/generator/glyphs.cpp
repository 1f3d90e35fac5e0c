/*
 * Draws the skin's vector icons with QPainter. Each public function lays out its shapes on a 16 x
 * 16 design grid and lets a TGrid scale that grid onto the caller's box, so one drawing serves any
 * icon size. TGrid saves the painter when it is built and restores it when it is destroyed, so the
 * pen, brush and transform each glyph sets are undone when the function returns. Most glyphs take
 * their main colours from the caller; Folder, Smile, Picture and Logo use their own fixed
 * palettes, and Speaker and Microphone mark the off state with MuteRed. RoundPen and Grey are
 * shared helpers, and CloudBubble supplies the outline that Logo fills.
 */
#include "glyphs.h"

#include "sky_palette.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>
#include <cmath>

namespace glyph {
namespace {

// Maps the 16 x 16 design grid onto the box for the lifetime of the object.
class TGrid {
public:
    // Must be the first object in each glyph so that its destructor runs after all drawing.
    // Scaling is per axis: a 12 x 12 box gives a factor of 0.75, and a box that is not square
    // stretches the glyph.
    TGrid(QPainter& painter, const QRectF& box) : painter_(painter)
    {
        painter_.save();
        painter_.translate(box.topLeft());
        painter_.scale(box.width() / 16.0, box.height() / 16.0);
    }
    // Restores the pen, brush and transform that the constructor saved.
    ~TGrid() { painter_.restore(); }

private:
    QPainter& painter_;
};

// Round caps and joins soften line ends and polygon corners; most strokes in this file use this
// pen.
QPen RoundPen(const QColor& color, double width)
{
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Red for the muted cross in Speaker and the muted slash in Microphone.
const QColor MuteRed(0xe0, 0x48, 0x4c);

// qGray takes a weighted luminance of the RGB channels; alpha is copied unchanged, so translucent
// colours stay translucent.
QColor Grey(const QColor& color)
{
    const int level = qGray(color.rgb());
    return QColor(level, level, level, color.alpha());
}

// A cloud with a triangular tail at the lower left, united into one path so that a stroke outlines
// the whole shape without a seam where the tail meets the cloud.
QPainterPath CloudBubble()
{
    QPainterPath cloud = sky::Cloud(QRectF(2.6, 3.6, 10.8, 7.8));
    QPainterPath tail;
    tail.moveTo(5.2, 10.2);
    tail.lineTo(3.8, 13.4);
    tail.lineTo(7.8, 10.8);
    tail.closeSubpath();
    return cloud.united(tail);
}

} // namespace

void Minimize(QPainter& painter, const QRectF& box, const QColor& color)
{
    TGrid grid(painter, box);
    QPainterPath bar;
    // An 8 x 2.2 bar that sits low in the grid, from y 10 to 12.2.
    bar.addRoundedRect(QRectF(4, 10, 8, 2.2), 0.8, 0.8);
    painter.fillPath(bar, color);
}

void Maximize(QPainter& painter, const QRectF& box, const QColor& color)
{
    TGrid grid(painter, box);
    painter.setPen(QPen(color, 1.3));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(4.2, 4.7, 7.6, 6.8));
    // A filled 1.9-unit strip along the top of the outline serves as the window's title bar.
    painter.fillRect(QRectF(4.2, 4.7, 7.6, 1.9), color);
}

void Close(QPainter& painter, const QRectF& box, const QColor& color)
{
    TGrid grid(painter, box);
    painter.setPen(RoundPen(color, 1.9));
    // Two diagonals of equal length crossing at the grid centre (8, 8).
    painter.drawLine(QPointF(4.6, 4.6), QPointF(11.4, 11.4));
    painter.drawLine(QPointF(11.4, 4.6), QPointF(4.6, 11.4));
}

void FullScreen(QPainter& painter, const QRectF& box, const QColor& color)
{
    TGrid grid(painter, box);
    painter.setPen(RoundPen(color, 1.5));
    painter.setBrush(Qt::NoBrush);
    // a is the near edge, b the far edge and c the arm length, so the top-left bracket runs from
    // (3.5, 6.5) to (3.5, 3.5) to (6.5, 3.5); the other three brackets mirror it clockwise.
    const double a = 3.5, b = 12.5, c = 3.0;
    painter.drawPolyline(QPolygonF({{a, a + c}, {a, a}, {a + c, a}}));
    painter.drawPolyline(QPolygonF({{b - c, a}, {b, a}, {b, a + c}}));
    painter.drawPolyline(QPolygonF({{b, b - c}, {b, b}, {b - c, b}}));
    painter.drawPolyline(QPolygonF({{a + c, b}, {a, b}, {a, b - c}}));
}

void Arrow(QPainter& painter, const QRectF& box, const QColor& color, TDirection direction)
{
    TGrid grid(painter, box);
    QPolygonF triangle;
    // Each triangle points toward its direction, with base and tip 5.5 units apart around the grid
    // centre.
    switch (direction) {
    case TDirection::Right:
        triangle = QPolygonF({{5.5, 3.5}, {11, 8}, {5.5, 12.5}});
        break;
    case TDirection::Left:
        triangle = QPolygonF({{10.5, 3.5}, {5, 8}, {10.5, 12.5}});
        break;
    case TDirection::Up:
        triangle = QPolygonF({{3.5, 10.5}, {8, 5}, {12.5, 10.5}});
        break;
    case TDirection::Down:
        triangle = QPolygonF({{3.5, 5.5}, {8, 11}, {12.5, 5.5}});
        break;
    }
    // Stroking the filled triangle with a 1-unit round pen in the same colour rounds its corners
    // and grows it by half a unit.
    painter.setPen(RoundPen(color, 1.0));
    painter.setBrush(color);
    painter.drawPolygon(triangle);
}

void Magnifier(QPainter& painter, const QRectF& box, const QColor& color)
{
    TGrid grid(painter, box);
    painter.setBrush(QColor(255, 255, 255, 60));
    painter.setPen(RoundPen(color, 1.7));
    painter.drawEllipse(QPointF(6.7, 6.7), 4.2, 4.2);
    painter.setPen(RoundPen(color, 2.5));
    painter.drawLine(QPointF(9.9, 9.9), QPointF(13.6, 13.6));
}

void Refresh(QPainter& painter, const QRectF& box, const QColor& color)
{
    TGrid grid(painter, box);
    painter.setPen(RoundPen(color, 1.8));
    painter.setBrush(Qt::NoBrush);
    const QRectF circle(3, 3, 10, 10);
    // Qt arc angles are in sixteenths of a degree, counter-clockwise from 3 o'clock. This arc
    // starts at 60 degrees and sweeps 280, ending at 340, which leaves an 80-degree gap on the
    // right.
    painter.drawArc(circle, 60 * 16, 280 * 16);
    // Arrow head at the start of the arc (60 degrees, counter-clockwise travel ends there).
    const double angle = 60.0 * M_PI / 180.0;
    // The point on the radius-5 circle at 60 degrees. y is subtracted because screen y grows
    // downward, which gives about (10.5, 3.67).
    const QPointF tip(8 + 5 * std::cos(angle), 8 - 5 * std::sin(angle));
    painter.setBrush(color);
    painter.setPen(RoundPen(color, 0.8));
    painter.drawPolygon(QPolygonF({tip + QPointF(-3.2, -1.6), tip + QPointF(1.6, -2.6), tip + QPointF(0.4, 2.2)}));
}

void Menu(QPainter& painter, const QRectF& box, const QColor& color)
{
    TGrid grid(painter, box);
    painter.setPen(RoundPen(color, 1.8));
    // Three evenly spaced bars, 3.5 units apart.
    for (double y : {4.5, 8.0, 11.5})
        painter.drawLine(QPointF(3.5, y), QPointF(12.5, y));
}

void Star(QPainter& painter, const QRectF& box, const QColor& fill, const QColor& edge)
{
    TGrid grid(painter, box);
    QPolygonF star;
    for (int i = 0; i < 10; ++i) {
        // Even indices are the five outer tips at radius 7 and odd indices the inner notches at
        // 2.9, stepping 36 degrees from straight up.
        const double radius = i % 2 == 0 ? 7.0 : 2.9;
        const double angle = -M_PI / 2 + i * M_PI / 5;
        // With the centre at y 8.6, the top tip lands at 1.6 and the two lower tips at about 14.3,
        // so the star fills the grid about evenly.
        star << QPointF(8 + radius * std::cos(angle), 8.6 + radius * std::sin(angle));
    }
    // The gradient is in grid units, because TGrid has already scaled the painter; it is lighter
    // at the top.
    QLinearGradient gradient(0, 1, 0, 15);
    gradient.setColorAt(0, fill.lighter(135));
    gradient.setColorAt(1, fill);
    painter.setBrush(gradient);
    painter.setPen(RoundPen(edge, 0.9));
    painter.drawPolygon(star);
}

void Clock(QPainter& painter, const QRectF& box, const QColor& face, const QColor& hands)
{
    TGrid grid(painter, box);
    // The highlight is placed up and to the left of the face centre, at (6, 5).
    QRadialGradient gradient(6, 5, 9);
    gradient.setColorAt(0, face.lighter(140));
    gradient.setColorAt(1, face);
    painter.setBrush(gradient);
    painter.setPen(RoundPen(hands, 1.1));
    painter.drawEllipse(QPointF(8, 8), 6.3, 6.3);
    painter.setPen(RoundPen(hands, 1.4));
    // One hand points straight up; the other points toward about 4 o'clock.
    painter.drawLine(QPointF(8, 8), QPointF(8, 4.2));
    painter.drawLine(QPointF(8, 8), QPointF(10.8, 9.6));
}

void Envelope(QPainter& painter, const QRectF& box, const QColor& paper, const QColor& edge)
{
    TGrid grid(painter, box);
    QLinearGradient gradient(0, 3, 0, 13);
    gradient.setColorAt(0, paper.lighter(110));
    gradient.setColorAt(1, paper.darker(108));
    painter.setBrush(gradient);
    painter.setPen(RoundPen(edge, 1.0));
    painter.drawRoundedRect(QRectF(1.5, 3.5, 13, 9.5), 1.2, 1.2);
    painter.setBrush(Qt::NoBrush);
    // The flap runs from the top corners down to a point at (8, 9); the brush was cleared first,
    // so the V is not filled.
    painter.drawPolyline(QPolygonF({{1.8, 4.0}, {8, 9.0}, {14.2, 4.0}}));
}

void Disk(QPainter& painter, const QRectF& box, const QColor& color)
{
    TGrid grid(painter, box);
    QPainterPath body;
    // The outline has its top-right corner cut off between (11.5, 2.5) and (13.5, 4.5).
    body.moveTo(2.5, 2.5);
    body.lineTo(11.5, 2.5);
    body.lineTo(13.5, 4.5);
    body.lineTo(13.5, 13.5);
    body.lineTo(2.5, 13.5);
    body.closeSubpath();
    painter.setPen(RoundPen(color, 1.2));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(body);
    // The shutter at the top is filled; the label below is only outlined, because the brush is
    // still NoBrush.
    painter.fillRect(QRectF(5, 3, 5, 3.2), color);
    painter.drawRect(QRectF(4.6, 8.6, 6.8, 4.2));
}

void Swap(QPainter& painter, const QRectF& box, const QColor& color)
{
    TGrid grid(painter, box);
    painter.setPen(RoundPen(color, 1.5));
    // The upper arrow points right and the lower one left, each a shaft with an open chevron head.
    painter.drawLine(QPointF(3, 5.5), QPointF(12, 5.5));
    painter.drawPolyline(QPolygonF({{9.5, 3}, {12.5, 5.5}, {9.5, 8}}));
    painter.drawLine(QPointF(13, 10.5), QPointF(4, 10.5));
    painter.drawPolyline(QPolygonF({{6.5, 8}, {3.5, 10.5}, {6.5, 13}}));
}

void Camera(QPainter& painter, const QRectF& box, const QColor& color)
{
    TGrid grid(painter, box);
    painter.setPen(RoundPen(color.darker(140), 0.9));
    QLinearGradient gradient(0, 4, 0, 12);
    gradient.setColorAt(0, color.lighter(140));
    gradient.setColorAt(1, color);
    painter.setBrush(gradient);
    // The body and the trapezoid lens share the gradient and the dark outline; the pen is cleared
    // before the white highlight dot.
    painter.drawRoundedRect(QRectF(1.2, 4.3, 9.6, 7.4), 1.5, 1.5);
    painter.drawPolygon(QPolygonF({{10.8, 6.9}, {14.8, 4.6}, {14.8, 11.4}, {10.8, 9.1}}));
    painter.setBrush(QColor(255, 255, 255, 200));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(4.2, 7.0), 1.2, 1.2);
}

void Monitor(QPainter& painter, const QRectF& box, const QColor& color)
{
    TGrid grid(painter, box);
    painter.setPen(RoundPen(color.darker(150), 0.9));
    QLinearGradient gradient(0, 2, 0, 11);
    // The screen fades from a fixed pale blue at the top to a lightened version of the caller's
    // colour.
    gradient.setColorAt(0, QColor(0xd9, 0xf0, 0xff));
    gradient.setColorAt(1, color.lighter(120));
    painter.setBrush(gradient);
    painter.drawRoundedRect(QRectF(1.5, 2.0, 13, 9.2), 1.2, 1.2);
    // The neck and base get a darker brush and are still outlined by the pen set earlier.
    painter.setBrush(color.darker(130));
    painter.drawRect(QRectF(6.8, 11.2, 2.4, 1.8));
    painter.drawRoundedRect(QRectF(4.5, 13.0, 7, 1.5), 0.7, 0.7);
}

void Folder(QPainter& painter, const QRectF& box)
{
    TGrid grid(painter, box);
    const QColor yellow(0xf6, 0xc3, 0x4a);
    painter.setPen(RoundPen(yellow.darker(150), 0.9));
    painter.setBrush(yellow.darker(110));
    // The tab is drawn first, and the front covers it from y 4.6 down, so only its top 1.6 units
    // show.
    painter.drawRoundedRect(QRectF(1.5, 3.0, 6, 3), 1, 1);
    QLinearGradient gradient(0, 4, 0, 14);
    gradient.setColorAt(0, yellow.lighter(125));
    gradient.setColorAt(1, yellow);
    painter.setBrush(gradient);
    painter.drawRoundedRect(QRectF(1.5, 4.6, 13, 9), 1.2, 1.2);
}

void Speaker(QPainter& painter, const QRectF& box, const QColor& color, bool on)
{
    TGrid grid(painter, box);
    painter.setPen(RoundPen(color.darker(130), 0.8));
    painter.setBrush(color);
    // A rectangle at the left joined to a cone that widens to the full 2.8 to 13.2 height at x 8.
    painter.drawPolygon(QPolygonF({{1.5, 6}, {4.2, 6}, {8, 2.8}, {8, 13.2}, {4.2, 10}, {1.5, 10}}));
    painter.setBrush(Qt::NoBrush);
    if (on) {
        painter.setPen(RoundPen(color, 1.3));
        // Two sound waves, each a 110-degree arc from -55 to +55 degrees, opening to the right of
        // the cone.
        painter.drawArc(QRectF(6.5, 5.0, 5, 6), -55 * 16, 110 * 16);
        painter.drawArc(QRectF(6.0, 2.5, 8.5, 11), -55 * 16, 110 * 16);
    } else {
        painter.setPen(RoundPen(MuteRed, 1.6));
        // Muted: a red cross in the space the waves would fill.
        painter.drawLine(QPointF(10.2, 5.8), QPointF(14.2, 10.2));
        painter.drawLine(QPointF(14.2, 5.8), QPointF(10.2, 10.2));
    }
}

void Microphone(QPainter& painter, const QRectF& box, const QColor& color, bool on)
{
    TGrid grid(painter, box);
    painter.setPen(RoundPen(color.darker(130), 0.8));
    QLinearGradient gradient(5, 0, 11, 0);
    gradient.setColorAt(0, color.lighter(140));
    gradient.setColorAt(1, color);
    painter.setBrush(gradient);
    painter.drawRoundedRect(QRectF(5.6, 1.2, 4.8, 8.6), 2.4, 2.4);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(RoundPen(color.darker(120), 1.2));
    // Starting at 180 degrees and sweeping 180 counter-clockwise draws the lower half: the cradle
    // under the capsule.
    painter.drawArc(QRectF(3.6, 3.8, 8.8, 8.4), 180 * 16, 180 * 16);
    painter.drawLine(QPointF(8, 12.2), QPointF(8, 14.4));
    painter.drawLine(QPointF(5.6, 14.6), QPointF(10.4, 14.6));
    if (!on) {
        painter.setPen(RoundPen(MuteRed, 1.7));
        // Muted: one red slash across the whole grid, drawn over everything else.
        painter.drawLine(QPointF(2.5, 2.5), QPointF(13.5, 13.5));
    }
}

void Smile(QPainter& painter, const QRectF& box)
{
    TGrid grid(painter, box);
    QRadialGradient gradient(6, 5, 9);
    gradient.setColorAt(0, QColor(0xff, 0xec, 0x8a));
    gradient.setColorAt(1, QColor(0xf5, 0xb3, 0x2a));
    painter.setBrush(gradient);
    painter.setPen(RoundPen(QColor(0xb0, 0x70, 0x18), 0.9));
    painter.drawEllipse(QPointF(8, 8), 6.5, 6.5);
    painter.setBrush(QColor(0x5a, 0x33, 0x10));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(5.9, 6.6), 0.9, 1.2);
    painter.drawEllipse(QPointF(10.1, 6.6), 0.9, 1.2);
    painter.setPen(RoundPen(QColor(0x5a, 0x33, 0x10), 1.1));
    painter.setBrush(Qt::NoBrush);
    // The arc from -160 to -20 degrees, the lower part of an ellipse centred at (8, 8.2), forms
    // the smile.
    painter.drawArc(QRectF(4.6, 5.2, 6.8, 6.0), -160 * 16, 140 * 16);
}

void FontLetter(QPainter& painter, const QRectF& box, const QColor& color)
{
    TGrid grid(painter, box);
    painter.setPen(RoundPen(color, 1.7));
    painter.drawPolyline(QPolygonF({{3.5, 11.5}, {8, 1.8}, {12.5, 11.5}}));
    painter.drawLine(QPointF(5.4, 8.0), QPointF(10.6, 8.0));
    // The underline colour is the same as MuteRed but is written out here.
    painter.fillRect(QRectF(2, 13, 12, 2), QColor(0xe0, 0x48, 0x4c));
}

void Picture(QPainter& painter, const QRectF& box)
{
    TGrid grid(painter, box);
    painter.setPen(RoundPen(QColor(0x3b, 0x6e, 0x9c), 0.9));
    QLinearGradient sky(0, 2, 0, 14);
    sky.setColorAt(0, QColor(0x9c, 0xd6, 0xff));
    sky.setColorAt(1, QColor(0xe6, 0xf5, 0xff));
    painter.setBrush(sky);
    painter.drawRoundedRect(QRectF(1.2, 2.2, 13.6, 11.6), 1.2, 1.2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xff, 0xc8, 0x3d));
    painter.drawEllipse(QPointF(11, 5.6), 1.5, 1.5);
    painter.setBrush(QColor(0x4c, 0xa8, 0x4a));
    // Green ground with peaks at (6, 7.2) and (10.8, 9.2), closed along the bottom of the frame.
    painter.drawPolygon(QPolygonF({{1.8, 13.2}, {6, 7.2}, {9, 11}, {10.8, 9.2}, {14.2, 13.2}}));
}

void Scissors(QPainter& painter, const QRectF& box, const QColor& color)
{
    TGrid grid(painter, box);
    painter.setPen(RoundPen(color, 1.4));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(4.2, 11.8), 2.2, 2.2);
    painter.drawEllipse(QPointF(11.8, 11.8), 2.2, 2.2);
    // The blades cross between the rings and end near the top; the brush stays empty, so the rings
    // are hollow.
    painter.drawLine(QPointF(5.6, 10.2), QPointF(11.2, 2.2));
    painter.drawLine(QPointF(10.4, 10.2), QPointF(4.8, 2.2));
}

void Bubble(QPainter& painter, const QRectF& box, const QColor& fill, const QColor& edge)
{
    TGrid grid(painter, box);
    QPainterPath bubble;
    // Winding fill keeps the overlap filled. Once the body is united with the tail and simplified,
    // the path has a single outline, so the edge pen draws no line across the joint.
    bubble.setFillRule(Qt::WindingFill);
    bubble.addRoundedRect(QRectF(1.2, 1.8, 13.6, 9.4), 3, 3);
    QPainterPath tail;
    tail.moveTo(4, 10);
    tail.lineTo(3.2, 14.5);
    tail.lineTo(8.5, 10.6);
    tail.closeSubpath();
    bubble = bubble.united(tail).simplified();
    QLinearGradient gradient(0, 1, 0, 14);
    gradient.setColorAt(0, fill.lighter(120));
    gradient.setColorAt(1, fill);
    painter.setBrush(gradient);
    painter.setPen(RoundPen(edge, 0.9));
    painter.drawPath(bubble);
    painter.setPen(RoundPen(edge, 1.2));
    for (double x : {5.0, 8.0, 11.0})
        painter.drawPoint(QPointF(x, 6.5));
}

void Trash(QPainter& painter, const QRectF& box, const QColor& color)
{
    TGrid grid(painter, box);
    painter.setPen(RoundPen(color, 1.2));
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(QPointF(2.5, 4), QPointF(13.5, 4));
    // The handle sits on the lid line; the body then narrows from 8.4 units wide at the top to 6.4
    // at the bottom.
    painter.drawPolyline(QPolygonF({{6, 4}, {6.5, 2.2}, {9.5, 2.2}, {10, 4}}));
    painter.drawPolygon(QPolygonF({{3.8, 4}, {4.8, 14}, {11.2, 14}, {12.2, 4}}));
    painter.drawLine(QPointF(6.6, 6.5), QPointF(6.9, 11.8));
    painter.drawLine(QPointF(9.4, 6.5), QPointF(9.1, 11.8));
}

void Grip(QPainter& painter, const QRectF& box, const QColor& light, const QColor& dark)
{
    TGrid grid(painter, box);
    painter.setPen(Qt::NoPen);
    // Six dots form a triangle toward the bottom-right corner: three on row 12, two on row 8 and
    // one on row 4.
    const QPointF dots[] = {{12, 12}, {8, 12}, {4, 12}, {12, 8}, {8, 8}, {12, 4}};
    for (const QPointF& dot : dots) {
        // The dark copy goes first, 0.8 units down and right, so the light dot drawn over it
        // leaves a shadow on two sides.
        painter.fillRect(QRectF(dot.x() + 0.8, dot.y() + 0.8, 2, 2), dark);
        painter.fillRect(QRectF(dot.x(), dot.y(), 2, 2), light);
    }
}

void Person(QPainter& painter, const QRectF& box, bool female, bool grey)
{
    TGrid grid(painter, box);
    // When grey is set, each colour is replaced by its grey level and then lightened by 12
    // percent.
    auto tone = [grey](const QColor& color) { return grey ? Grey(color).lighter(112) : color; };
    const QColor skin = tone(QColor(0xff, 0xd8, 0xae));
    const QColor hair = tone(female ? QColor(0x8a, 0x4b, 0x1f) : QColor(0x4a, 0x33, 0x22));
    const QColor shirt = tone(female ? QColor(0xf0, 0x6f, 0xa6) : QColor(0x3d, 0x92, 0xe0));
    const QColor edge = tone(female ? QColor(0xa3, 0x35, 0x6a) : QColor(0x1f, 0x5c, 0x99));

    if (female) { // hair falling behind the shoulders
        painter.setPen(Qt::NoPen);
        painter.setBrush(hair);
        painter.drawRoundedRect(QRectF(4.2, 2.6, 7.6, 8.6), 3.4, 3.4);
    }
    // Drawing order sets the layers: back hair first, then shoulders, then the face, then the hair
    // cap on top.
    QPainterPath body;
    // The shoulders rise from the bottom corners and meet at the neck point (8, 9.4).
    body.moveTo(1.6, 15.4);
    body.cubicTo(1.6, 10.6, 4.4, 9.4, 8, 9.4);
    body.cubicTo(11.6, 9.4, 14.4, 10.6, 14.4, 15.4);
    body.closeSubpath();
    QLinearGradient shirtGradient(0, 9, 0, 16);
    shirtGradient.setColorAt(0, shirt.lighter(130));
    shirtGradient.setColorAt(1, shirt);
    painter.setBrush(shirtGradient);
    painter.setPen(RoundPen(edge, 0.8));
    painter.drawPath(body);

    painter.setBrush(skin);
    painter.setPen(RoundPen(tone(QColor(0xc0, 0x86, 0x55)), 0.7));
    painter.drawEllipse(QPointF(8, 5.6), 3.2, 3.5);
    // Hair on top of the head.
    QPainterPath top;
    // The first curve arcs over the head from ear to ear and the second returns lower, so the
    // filled shape is a cap over the upper face.
    top.moveTo(4.7, 5.4);
    top.cubicTo(4.6, 1.4, 11.4, 1.4, 11.3, 5.4);
    top.cubicTo(9.8, 3.9, 7.0, 4.4, 4.7, 5.4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(hair);
    painter.drawPath(top);
}

void People(QPainter& painter, const QRectF& box, const QColor& color)
{
    TGrid grid(painter, box);
    // Draws one head-and-shoulders figure relative to its head centre, with every size multiplied
    // by scale; at scale 1 with the head at (6.2, 5.4), the shoulders span x 1.0 to 11.4 and reach
    // down to y 14.4.
    auto one = [&painter](QPointF head, double scale, const QColor& fill) {
        painter.setBrush(fill);
        painter.drawEllipse(head, 2.6 * scale, 2.6 * scale);
        QPainterPath body;
        const double w = 5.2 * scale;
        body.moveTo(head.x() - w, head.y() + 9.0 * scale);
        body.cubicTo(head.x() - w, head.y() + 4.2 * scale, head.x() - 2.5 * scale, head.y() + 3.4 * scale, head.x(),
                     head.y() + 3.4 * scale);
        body.cubicTo(head.x() + 2.5 * scale, head.y() + 3.4 * scale, head.x() + w, head.y() + 4.2 * scale, head.x() + w,
                     head.y() + 9.0 * scale);
        body.closeSubpath();
        painter.drawPath(body);
    };
    // The smaller back figure goes first with no outline; the front figure gets a near-white
    // outline so it stands apart where the two overlap.
    painter.setPen(Qt::NoPen);
    one(QPointF(10.6, 4.4), 0.85, color.lighter(135));
    painter.setPen(RoundPen(QColor(255, 255, 255, 230), 0.8));
    one(QPointF(6.2, 5.4), 1.0, color);
}

void Logo(QPainter& painter, const QRectF& box)
{
    TGrid grid(painter, box);
    // A three-stop gradient from pale blue at the upper-left highlight to the darker rim colour.
    QRadialGradient disc(6, 4.5, 12);
    disc.setColorAt(0, QColor(0x9e, 0xdb, 0xff));
    disc.setColorAt(0.6, QColor(0x3f, 0x9c, 0xe8));
    disc.setColorAt(1, QColor(0x1d, 0x68, 0xb8));
    painter.setBrush(disc);
    painter.setPen(RoundPen(QColor(0x17, 0x56, 0x98), 0.8));
    painter.drawEllipse(QPointF(8, 8), 7.4, 7.4);
    painter.setPen(RoundPen(QColor(0xc8, 0xe6, 0xfa), 0.5));
    QLinearGradient cloud(0, 4, 0, 13);
    cloud.setColorAt(0, Qt::white);
    cloud.setColorAt(1, QColor(0xe4, 0xf3, 0xff));
    painter.setBrush(cloud);
    // The cloud bubble fits inside the disc of radius 7.4 and has its own light outline.
    painter.drawPath(CloudBubble());
}

} // namespace glyph
