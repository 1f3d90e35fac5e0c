#pragma once
#include <QColor>
#include <QPainter>
#include <QRectF>

// Small vector glyphs shared by buttons, tabs and icons. Each is designed on a 16 x 16 grid
// and drawn scaled into `box`.
namespace glyph {

enum class TDirection { Left, Right, Up, Down };

void Minimize(QPainter& painter, const QRectF& box, const QColor& color);
void Maximize(QPainter& painter, const QRectF& box, const QColor& color);
void Close(QPainter& painter, const QRectF& box, const QColor& color);
void FullScreen(QPainter& painter, const QRectF& box, const QColor& color);
void Arrow(QPainter& painter, const QRectF& box, const QColor& color, TDirection direction);

void Magnifier(QPainter& painter, const QRectF& box, const QColor& color);
void Refresh(QPainter& painter, const QRectF& box, const QColor& color);
void Menu(QPainter& painter, const QRectF& box, const QColor& color);
void Star(QPainter& painter, const QRectF& box, const QColor& fill, const QColor& edge);
void Clock(QPainter& painter, const QRectF& box, const QColor& face, const QColor& hands);
void Envelope(QPainter& painter, const QRectF& box, const QColor& paper, const QColor& edge);
void Disk(QPainter& painter, const QRectF& box, const QColor& color);
void Swap(QPainter& painter, const QRectF& box, const QColor& color);
void Camera(QPainter& painter, const QRectF& box, const QColor& color);
void Monitor(QPainter& painter, const QRectF& box, const QColor& color);
void Folder(QPainter& painter, const QRectF& box);
void Speaker(QPainter& painter, const QRectF& box, const QColor& color, bool on);
void Microphone(QPainter& painter, const QRectF& box, const QColor& color, bool on);
void Smile(QPainter& painter, const QRectF& box);
void FontLetter(QPainter& painter, const QRectF& box, const QColor& color);
void Picture(QPainter& painter, const QRectF& box);
void Scissors(QPainter& painter, const QRectF& box, const QColor& color);
void Bubble(QPainter& painter, const QRectF& box, const QColor& fill, const QColor& edge);
void Trash(QPainter& painter, const QRectF& box, const QColor& color);
void Grip(QPainter& painter, const QRectF& box, const QColor& light, const QColor& dark);

// A person: head and shoulders. `female` gives long hair and a warm shirt; `grey` draws the
// offline look.
void Person(QPainter& painter, const QRectF& box, bool female, bool grey);
// Two people, for the contacts tab.
void People(QPainter& painter, const QRectF& box, const QColor& color);

// The program's mark: a white cloud-shaped speech bubble on a sky-blue disc.
void Logo(QPainter& painter, const QRectF& box);

} // namespace glyph
