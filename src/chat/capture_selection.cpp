/*
 * Keeps the capture tool's selection as two flags and two points. press starts dragging, move
 * updates the current point and the size text, release marks the rectangle selected, and cancel
 * resets it. A press is ignored while a selection is complete, so it must be cancelled first.
 */
#include "capture_selection.h"

#include <cstdlib>

namespace telmir {

void CaptureSelection::press(QPoint at)
{
    if (selected_)
        return;
    dragging_ = true;
    selected_ = false;
    start_ = current_ = at;
    sizeText_.clear();
}

bool CaptureSelection::move(QPoint at)
{
    if (!dragging_ || at == current_)
        return false;
    current_ = at;
    // The sizes are absolute, so dragging up or left still counts as positive: start (100,50) and
    // now (40,80) give 60:30.
    sizeText_ = QStringLiteral("图片大小:%1:%2").arg(std::abs(at.x() - start_.x())).arg(std::abs(at.y() - start_.y()));
    return true;
}

void CaptureSelection::release()
{
    if (selected_ || !dragging_)
        return;
    dragging_ = false;
    selected_ = true;
}

CaptureSelection::Cancel CaptureSelection::cancel()
{
    if (!selected_)
        return Cancel::Close;
    sizeText_.clear();
    dragging_ = selected_ = false;
    return Cancel::Cleared;
}

QRect CaptureSelection::rectangle() const
{
    const int left = std::min(start_.x(), current_.x()), right = std::max(start_.x(), current_.x());
    const int top = std::min(start_.y(), current_.y()), bottom = std::max(start_.y(), current_.y());
    return QRect(left, top, right - left, bottom - top);
}

std::optional<QRect> CaptureSelection::doubleClick() const
{
    const QRect area = rectangle();
    if (!selected_ || area.width() <= 0 || area.height() <= 0)
        return std::nullopt;
    return area;
}

QString CaptureSelection::sizeText() const { return sizeText_; }

QPoint CaptureSelection::labelPosition() const
{
    // On a 1920×1080 screen, the mouse at (1500,900) puts the label at (1399,884); at (100,100) it
    // goes to (101,101).
    const int x = current_.x() > screen_.width() / 2 ? current_.x() - 101 : current_.x() + 1;
    const int y = current_.y() > screen_.height() / 2 ? current_.y() - 16 : current_.y() + 1;
    return {x, y};
}

} // namespace telmir
