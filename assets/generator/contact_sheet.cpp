// One overview picture of everything the generator drew, for looking at the skin as a whole.
#include "asset_writer.h"
#include "pictures.h"
#include "sky_palette.h"
#include "window_mockups.h"

#include <QFileInfo>
#include <QFontMetrics>

namespace {

// Cells wrap to a new row before they would pass SheetWidth - Margin.
constexpr int SheetWidth = 1500;
constexpr int Margin = 10;
constexpr int LabelHeight = 14;

// Enlarges small pictures so they stay readable: a 16x16 picture is shown at 48x48, a 48x48 one at
// 96x96, and anything longer than 64 pixels at its own size.
int Magnification(const QImage& image)
{
    const int longest = qMax(image.width(), image.height());
    if (longest <= 24)
        return 3;
    if (longest <= 64)
        return 2;
    return 1;
}

// Shortens digest names: a name starting with '{' and longer than 12 characters keeps the brace
// and its first six characters, then an ellipsis, then everything from the closing brace on. "{<32
// hex>}.png" becomes "{" + six digits + "…}.png".
QString Label(const QString& path)
{
    QString name = QFileInfo(path).fileName();
    if (name.startsWith(QLatin1Char('{')) && name.size() > 12)
        name = name.left(7) + QStringLiteral("…") + name.mid(name.indexOf(QLatin1Char('}')));
    return name;
}

// Draws a light checkerboard of 6-pixel cells under each picture so transparent areas show. The
// colour follows the cell index counted from the area's corner, and intersected() trims the last
// cells to the area.
void DrawChecker(QPainter& painter, const QRect& area)
{
    for (int y = area.top(); y < area.bottom(); y += 6)
        for (int x = area.left(); x < area.right(); x += 6)
            painter.fillRect(QRect(x, y, 6, 6).intersected(area),
                             ((x - area.left()) / 6 + (y - area.top()) / 6) % 2 ? QColor(0xe8, 0xe8, 0xe8) : Qt::white);
}

} // namespace

// Two passes: the first works out every cell position and the total height, the second draws. The
// two mockups sit in a strip along the top, and the pictures follow in the order they were saved.
QImage MakeContactSheet(const TAssetWriter& writer)
{
    const QFont font = sky::TextFont(10);
    const QFontMetrics metrics(font);

    // First pass: positions; second pass: drawing onto a sheet of the needed height.
    struct TPlaced {
        QRect picture;
        QPoint label;
        int index;
    };
    QList<TPlaced> placed;
    const QImage mockups[] = {MakeMainWindowMockup(writer), MakeChatWindowMockup(writer)};
    int mockupHeight = 0;
    for (const QImage& mockup : mockups)
        mockupHeight = qMax(mockupHeight, mockup.height());
    // The picture rows begin below the tallest mockup, with a margin above and below it.
    int x = Margin, y = 2 * Margin + mockupHeight, rowHeight = 0;
    QString lastFolder;
    for (int i = 0; i < writer.Pictures().size(); ++i) {
        const TAssetWriter::TPicture& entry = writer.Pictures()[i];
        const QString folder = QFileInfo(entry.path).path();
        const int scale = Magnification(entry.image);
        const QSize shown = entry.image.size() * scale;
        const int cellWidth = qMax(shown.width(), metrics.horizontalAdvance(Label(entry.path)));
        // A new folder or a cell that overflows starts a new row. For example, a 300-wide cell at
        // x = 1200 would end at 1500, past 1490, so it wraps.
        if (folder != lastFolder || x + cellWidth > SheetWidth - Margin) {
            // x > Margin means the current row already holds a cell. This keeps the first picture
            // of a new folder from leaving an empty row.
            if (x > Margin) {
                y += rowHeight + LabelHeight + Margin;
                x = Margin;
                rowHeight = 0;
            }
            // Each folder after the first gets an extra margin of space above it.
            if (folder != lastFolder && i > 0)
                y += Margin;
            lastFolder = folder;
        }
        // drawText with a point places the text baseline there. The baseline sits LabelHeight - 3
        // pixels below the picture, which leaves room for descenders.
        placed.append({QRect(QPoint(x, y), shown), QPoint(x, y + shown.height() + LabelHeight - 3), i});
        x += cellWidth + Margin;
        rowHeight = qMax(rowHeight, shown.height());
    }
    // The height adds the last row, its label and the bottom margin.
    const int height = y + rowHeight + LabelHeight + Margin;

    QImage sheet(SheetWidth, height, QImage::Format_RGB32);
    sheet.fill(QColor(0xf7, 0xf9, 0xfb));
    QPainter painter(&sheet);
    int mockupLeft = Margin;
    // The mockups are laid side by side with a gap of 3 * Margin, and they do not wrap.
    for (const QImage& mockup : mockups) {
        painter.drawImage(mockupLeft, Margin, mockup);
        mockupLeft += mockup.width() + 3 * Margin;
    }
    painter.setFont(font);
    for (const TPlaced& item : placed) {
        // item.index points back into Pictures(), so both passes read the same list.
        const TAssetWriter::TPicture& entry = writer.Pictures()[item.index];
        DrawChecker(painter, item.picture);
        painter.drawImage(item.picture, entry.image);
        painter.setPen(QColor(0x44, 0x55, 0x66));
        painter.drawText(item.label, Label(entry.path));
    }
    return sheet;
}
