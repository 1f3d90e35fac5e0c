/*
 * Shows the emoticons as a popup grid of small pictures that pages through the list in
 * `emoticonList`, and hands the clicked entry back to the chat the picker was opened for.
 * `showPicker` stores the chat's sign, rebuilds the cached pictures through `refresh`, and goes
 * back to the first page before placing the popup near the mouse. Mouse moves go through `hover`,
 * which keeps `hovered_`, the preview label and the hint in step and triggers the repaint that
 * draws the frame. A left click on a filled cell calls `onChosen` and closes the popup.
 */
#include "emoticon_picker.h"

#include "codec/share.h"
#include "core/event_bus.h"
#include "core/event_codes.h"
#include "core/service_registry.h"
#include "store/image_cache.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

namespace telmir {

namespace {
const QColor gridColor(210, 210, 210);
const QColor hoverColor(0, 128, 255); // 0xFF8000 as blue, green, red
constexpr int BarHeight = 40;
} // namespace

// The fixed size is the grid plus a one-pixel border on each side and the button bar below it.
// With GridLeft = 1 the width is gridWidth + 3. The height is gridHeight + GridTop + 1 + 40.
EmoticonPicker::EmoticonPicker(QWidget* parent) : QWidget(parent, Qt::Popup)
{
    // Closing only hides the popup, so the same widget is shown again later. Its scaled pictures
    // survive, which lets `refresh` skip the rebuild while the list size is unchanged.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setMouseTracking(true);
    const int gridWidth = pickerGrid.columns * pickerGrid.cellSize;
    const int gridHeight = pickerGrid.rows * pickerGrid.cellSize;
    setFixedSize(gridWidth + 2 * GridLeft + 1, gridHeight + GridTop + 1 + BarHeight);
    setStyleSheet(QStringLiteral("EmoticonPicker { background: white; }"));
    setAutoFillBackground(true);

    preview_ = new QLabel(this);
    preview_->setFixedSize(PreviewSize, PreviewSize);
    preview_->setAlignment(Qt::AlignCenter);
    preview_->setStyleSheet(QStringLiteral("background: white; border: 1px solid #8cb4dc;"));
    preview_->move(GridLeft + gridWidth - PreviewSize, GridTop);
    preview_->hide();
    // Mouse moves over the preview pass through to the picker, so hovering keeps following the
    // grid cell underneath the preview.
    preview_->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto* bar = new QWidget(this);
    bar->setGeometry(0, gridHeight + GridTop + 1, width(), BarHeight);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(6, 4, 6, 4);
    auto* manage = new QPushButton(QStringLiteral("自定义表情"), bar);
    hint_ = new QLabel(bar);
    previous_ = new QPushButton(QStringLiteral("上页"), bar);
    next_ = new QPushButton(QStringLiteral("下页"), bar);
    pageLabel_ = new QLabel(bar);
    layout->addWidget(manage);
    layout->addWidget(hint_, 1);
    layout->addWidget(previous_);
    layout->addWidget(pageLabel_);
    layout->addWidget(next_);
    connect(manage, &QPushButton::clicked, this, [this] {
        emit managerRequested();
        close();
    });
    connect(previous_, &QPushButton::clicked, this, [this] { setPage(page_ - 1); });
    connect(next_, &QPushButton::clicked, this, [this] { setPage(page_ + 1); });

    // By default, the sign and the picture name are posted to the chat as `evEmoticonChosen`, but
    // only when a services event bus exists. Otherwise the click still closes the picker and
    // nothing is sent.
    onChosen = [](const QString& sign, const QString& name) {
        if (services.events)
            services.events->postToChat(evEmoticonChosen, sign, name);
    };
}

void EmoticonPicker::showPicker(const QString& sign, QPoint mouse)
{
    sign_ = sign;
    refresh();
    setPage(0);
    // `screenAt` returns null for a point outside every screen. A very large fallback area then
    // lets `pickerPlacement` place the popup without a screen limit.
    const QScreen* screen = QGuiApplication::screenAt(mouse);
    const QRect work = screen ? screen->availableGeometry() : QRect(0, 0, 1 << 20, 1 << 20);
    move(pickerPlacement(mouse, work, size()).topLeft());
    show();
    raise();
}

void EmoticonPicker::refresh()
{
    // The cache is reused only when both the built count and the picture vector match the list
    // size. Only the size is compared, not the contents.
    entries_ = emoticonList;
    if (builtCount_ == int(entries_.size()) && qsizetype(pictures_.size()) == entries_.size())
        return;
    builtCount_ = int(entries_.size());
    pictures_.assign(entries_.size(), QPixmap());
    for (std::size_t i = 0; i < pictures_.size(); ++i) {
        // Each picture is looked up by the first 34 characters of its entry. An entry with no
        // file, or with no image service, keeps a null pixmap, and both painting and hovering skip
        // null pixmaps.
        const QString file = services.images ? images().pictureFile(entries_.at(qsizetype(i)).left(34)) : QString();
        QPixmap picture(file);
        if (!picture.isNull())
            pictures_[i] = picture.scaled(PictureSize, PictureSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    page_ = 0;
    hover(-1, 0);
}

void EmoticonPicker::setPage(int page)
{
    // The requested page is clamped, so the previous and next buttons can never move past the
    // first or last page. Changing page also drops the hover, because the hovered index belongs to
    // the old page.
    page_ = std::clamp(page, 0, pageCount() - 1);
    pageLabel_->setText(pageText());
    previous_->setEnabled(page_ > 0);
    next_->setEnabled(page_ < pageCount() - 1);
    hover(-1, 0);
    update();
}

QString EmoticonPicker::pageText() const { return QStringLiteral("%1/%2").arg(page_ + 1).arg(pageCount()); }

bool EmoticonPicker::previewShown() const { return !preview_->isHidden(); }

QString EmoticonPicker::hint() const { return hint_->text(); }

QRect EmoticonPicker::cellRect(int column, int row) const
{
    return QRect(GridLeft + column * pickerGrid.cellSize, GridTop + row * pickerGrid.cellSize, pickerGrid.cellSize,
                 pickerGrid.cellSize);
}

void EmoticonPicker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(gridColor);
    for (int row = 0; row < pickerGrid.rows; ++row)
        for (int column = 0; column < pickerGrid.columns; ++column) {
            const QRect cell = cellRect(column, row);
            painter.drawRect(cell.adjusted(0, 0, -1, -1));
            // On the last page, cells past the end of the list get an index beyond `pictures_` and
            // stay empty.
            const int index = pickerGrid.cellIndex(column, row, page_);
            if (index < int(pictures_.size()) && !pictures_[std::size_t(index)].isNull()) {
                const QPixmap& picture = pictures_[std::size_t(index)];
                // The picture is centred in the cell and then shifted one pixel right and down. A
                // 20-pixel-wide picture in a cell starting at x = 1 therefore starts at
                // center().x() − 10 + 1.
                painter.drawPixmap(cell.center().x() - picture.width() / 2 + 1,
                                   cell.center().y() - picture.height() / 2 + 1, picture);
            }
        }
    if (hovered_ >= 0) {
        // The frame's cell is recovered from the absolute index by removing the earlier pages'
        // entries and then splitting the result into column (remainder) and row (quotient).
        const int onPage = hovered_ - page_ * pickerGrid.perPage();
        painter.setPen(hoverColor);
        painter.drawRect(cellRect(onPage % pickerGrid.columns, onPage / pickerGrid.columns).adjusted(0, 0, -1, -1));
    }
}

void EmoticonPicker::hover(int index, int column)
{
    // Repeated moves inside the same cell return here, so the preview file is not reloaded on
    // every mouse move.
    if (index == hovered_)
        return;
    hovered_ = index;
    update();
    if (index < 0 || index >= int(entries_.size()) || pictures_[std::size_t(index)].isNull()) {
        preview_->hide();
        hint_->clear();
        return;
    }
    const int gridWidth = pickerGrid.columns * pickerGrid.cellSize;
    // The preview is kept away from the pointer. Columns 0–3 put it at the grid's right edge and
    // the last four columns put it at the left edge. Any other column leaves it where it was.
    if (column <= 3)
        preview_->move(GridLeft + gridWidth - PreviewSize, GridTop);
    else if (column >= pickerGrid.columns - 4)
        preview_->move(GridLeft, GridTop);
    QPixmap picture(services.images ? images().pictureFile(entries_.at(index).left(34)) : QString());
    // The preview is loaded again at full size, not taken from the 20-pixel cache. It is only
    // shrunk when wider than 88 pixels, so it fits inside the label's one-pixel border.
    if (picture.width() > PreviewSize - 2)
        picture = picture.scaledToWidth(PreviewSize - 2, Qt::SmoothTransformation);
    preview_->setPixmap(picture);
    preview_->show();
    // Everything after the first 34 characters of the entry is shown as the hint text.
    hint_->setText(entries_.at(index).mid(34));
}

void EmoticonPicker::mouseMoveEvent(QMouseEvent* event)
{
    int column = 0, row = 0;
    // Positions are made relative to the grid's top-left before the cell lookup. A point outside
    // the grid clears the hover.
    if (!pickerGrid.cellAt(event->position().toPoint() - QPoint(GridLeft, GridTop), column, row)) {
        hover(-1, 0);
        return;
    }
    hover(pickerGrid.cellIndex(column, row, page_), column);
}

void EmoticonPicker::mousePressEvent(QMouseEvent* event)
{
    // As a Qt::Popup, the picker also receives the press that lands outside it, and that press
    // closes it.
    if (!rect().contains(event->position().toPoint())) {
        close(); // a click outside the popup
        return;
    }
    int column = 0, row = 0;
    if (event->button() != Qt::LeftButton
        || !pickerGrid.cellAt(event->position().toPoint() - QPoint(GridLeft, GridTop), column, row))
        return;
    const int index = pickerGrid.cellIndex(column, row, page_);
    // A click on an empty cell of the last page is ignored, and the picker stays open. The same is
    // true for other buttons and for clicks in the bar.
    if (index >= int(entries_.size()))
        return;
    if (onChosen)
        onChosen(sign_, entries_.at(index).left(34));
    close();
}

void EmoticonPicker::leaveEvent(QEvent*) { hover(-1, 0); }

} // namespace telmir
