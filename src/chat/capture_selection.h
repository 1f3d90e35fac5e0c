#pragma once
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <optional>

namespace telmir {

// The rectangle the user draws on the frozen screen of the capture tool: idle, dragging
// (left button down), selected (left button up). No widgets: the window forwards the mouse
// and keys and shows what this says.
class CaptureSelection {
public:
    enum class Cancel { Cleared, Close };

    explicit CaptureSelection(QSize screen) : screen_(screen) { }

    void press(QPoint at);
    // While dragging: the rectangle follows; returns true when it changed.
    bool move(QPoint at);
    void release();
    // Right button or Escape: a completed rectangle goes away, otherwise the window closes.
    Cancel cancel();
    // The rectangle to save on a double click: completed and of positive size.
    std::optional<QRect> doubleClick() const;

    bool dragging() const { return dragging_; }
    bool selected() const { return selected_; }
    bool shown() const { return dragging_ || selected_; }
    // The rectangle between the start and the current point, corners ordered; width and
    // height are right - left and bottom - top.
    QRect rectangle() const;
    // "图片大小:" + width + ":" + height once dragged, until cancelled or pressed anew.
    QString sizeText() const;
    // Where the size label goes: left of the mouse in the right half of the screen, above it
    // in the lower half.
    QPoint labelPosition() const;

private:
    QSize screen_;
    QPoint start_, current_;
    bool dragging_ = false;
    bool selected_ = false;
    QString sizeText_;
};

} // namespace telmir
