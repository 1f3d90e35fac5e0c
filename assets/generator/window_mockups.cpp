// Mock-ups of the skinned windows assembled from the generated pieces, shown on the contact
// sheet so that seams and mismatched colours between pieces are easy to see.
#include "window_mockups.h"

#include "asset_writer.h"
#include "pictures.h"
#include "sky_palette.h"

#include <QPainterPath>

namespace {

// Looks pictures up by name in the writer's saved list. Each picture matches either SkinFolder +
// name or the exact name; the first match in list order wins. Unknown names give a null image.
// Only a reference is held, so the writer must outlive this, and pictures must be saved before a
// mock-up is made.
class TPieces {
public:
    explicit TPieces(const TAssetWriter& writer) : writer_(writer) { }
    QImage operator()(const QString& name) const
    {
        for (const TAssetWriter::TPicture& picture : writer_.Pictures())
            if (picture.path == SkinFolder + name || picture.path == name)
                return picture.image;
        return {};
    }

private:
    const TAssetWriter& writer_;
};

// A null piece is skipped, leaving the area as it was. Tiling repeats the piece from the area's
// top-left.
void Tile(QPainter& painter, const QRect& area, const QImage& piece)
{
    if (!piece.isNull())
        painter.drawTiledPixmap(area, QPixmap::fromImage(piece));
}

// Title bar, sides and bottom bar around a client area; returns the client rectangle.
QRect DrawFrame(QPainter& painter, const TPieces& pieces, QSize size, const QString& titleLeft)
{
    // The frame measures are a 27-row title, 5-column sides and a 14-row bottom, so the sides are
    // h - 41 high. Later draws cover earlier ones: the title tile first, then the left and right
    // title pieces over its ends. For 266 × 520 the returned client is (5, 27, 256, 479).
    const int w = size.width(), h = size.height();
    Tile(painter, QRect(0, 0, w, 27), pieces("Dis001.jpg"));
    painter.drawImage(0, 0, pieces(titleLeft));
    const QImage right = pieces("Dis002.jpg");
    // The right title piece is placed by its own width so it ends flush with the window's right
    // side.
    painter.drawImage(w - right.width(), 0, right);
    Tile(painter, QRect(0, 27, 5, h - 41), pieces("Dis004.jpg"));
    Tile(painter, QRect(w - 5, 27, 5, h - 41), pieces("Dis005.jpg"));
    Tile(painter, QRect(0, h - 14, w, 14), pieces("Dis003.jpg"));
    painter.drawImage(0, h - 14, pieces("Dis006.jpg"));
    // The right bottom corner is placed 16 pixels from the right edge.
    painter.drawImage(w - 16, h - 14, pieces("Dis007.jpg"));
    return QRect(5, 27, w - 10, h - 41);
}

// Clips the window to a rounded rectangle of radius 4.5, the same as PaintOuterEdge's rounding,
// with antialiasing so the corner pixels fade to transparent on a transparent canvas.
QImage Rounded(const QImage& window)
{
    QImage clipped(window.size(), QImage::Format_ARGB32_Premultiplied);
    clipped.fill(Qt::transparent);
    QPainter painter(&clipped);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath region;
    region.addRoundedRect(QRectF(0, 0, window.width(), window.height()), 4.5, 4.5);
    painter.setClipPath(region);
    painter.drawImage(0, 0, window);
    return clipped;
}

// `at` is the baseline start, not the top-left. The font and pen stay set on the painter.
void DrawText(QPainter& painter, QPoint at, const QString& text, const QColor& color, int size = 12)
{
    painter.setFont(sky::TextFont(size));
    painter.setPen(color);
    painter.drawText(at, text);
}

} // namespace

// The main window is laid out top to bottom from y = client top (27): a 61-row header, a 30-row
// search row and a 33-row tab page, so the contact list starts at 151. The list runs down to the
// 49-row bottom bar.
QImage MakeMainWindowMockup(const TAssetWriter& writer)
{
    const TPieces pieces(writer);
    QImage window = sky::Canvas({266, 520});
    QPainter painter(&window);
    sky::Prepare(painter);
    const QRect client = DrawFrame(painter, pieces, window.size(), "Dis000.jpg");
    int y = client.top();
    painter.drawImage(client.left(), y, pieces("Dis012.jpg"));
    painter.drawImage(client.left() + 4, y + 4, pieces("Dis013.jpg"));
    // The avatar is squeezed to 48 × 48 whatever its size.
    painter.drawImage(client.left() + 7, y + 7,
                      pieces("DefUser.jpg").scaled(48, 48, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    DrawText(painter, QPoint(client.left() + 64, y + 22), QStringLiteral("小明 [在线]"), sky::Ink);
    painter.drawImage(client.left() + 62, y + 34, pieces("Dis033.jpg"));
    y += 61;
    painter.drawImage(client.left(), y, pieces("Dis015.jpg"));
    // The field is tiled from x 15 for 212 columns, to 227, and the search button is drawn at
    // client.right() - 33 = 227, so the two meet.
    Tile(painter, QRect(client.left() + 10, y, client.width() - 44, 30), pieces("Dis016.jpg"));
    painter.drawImage(client.right() - 33, y, pieces("Search.BMP"));
    DrawText(painter, QPoint(client.left() + 14, y + 19), QStringLiteral("输入关键字搜索"), QColor(128, 128, 128));
    y += 30;
    painter.drawImage(client.left(), y, pieces("Page0.bmp"));
    y += 33;
    // bottom() is the last client row, so +1 makes it exclusive: 505 + 1 - 49 = 457.
    const int barTop = client.bottom() + 1 - 49;
    painter.fillRect(QRect(client.left(), y, client.width(), barTop - y), Qt::white);
    const char* const rows[][2] = {{"Tree1.png", "我的联系人 [2/3]"},
                                   {"Tree2.png", "小红"},
                                   {"Tree4.png", "阿强"},
                                   {"Tree3.png", "老王"},
                                   {"Tree0.png", "黑名单 [0/0]"}};
    // Rows 0 and 4 are groups at level 0 and the rest are members at level 1, indented 20 per
    // level. Rows are 22 apart; each icon sits 3 below its row top and the text baseline 16 below.
    for (int i = 0; i < 5; ++i) {
        const int level = i == 0 || i == 4 ? 0 : 1;
        const int rowTop = y + 4 + i * 22;
        painter.drawImage(client.left() + level * 20 + 2, rowTop + 3, pieces(QString::fromLatin1(rows[i][0])));
        DrawText(painter, QPoint(client.left() + level * 20 + 24, rowTop + 16), QString::fromUtf8(rows[i][1]),
                 Qt::black);
    }
    painter.drawImage(client.left(), barTop, pieces("Dis017.jpg"));
    painter.drawImage(client.left() + 6, barTop + 6, pieces("MenuMain.bmp"));
    painter.drawImage(client.left() + 56, barTop + 6, pieces("Refresh.bmp"));
    painter.drawImage(client.left() + 96, barTop + 6, pieces("MySpace.bmp"));
    // Painting must end before Rounded reads the image.
    painter.end();
    return Rounded(window);
}

// With 600 × 520 the client is (5, 27, 590, 479) and the work area starts at 595 - 166 = 429. The
// history is 406 wide at x 11, y 69, 250 high. The tools go 6 below it, and the 110-high input box
// starts at 348. The send button ends 16 left of the input's right edge, where the 15-pixel menu
// piece begins.
QImage MakeChatWindowMockup(const TAssetWriter& writer)
{
    const TPieces pieces(writer);
    QImage window = sky::Canvas({600, 520});
    QPainter painter(&window);
    sky::Prepare(painter);
    const QRect client = DrawFrame(painter, pieces, window.size(), "Dis000.jpg");
    painter.drawImage(8, 5, pieces("Tree2.png"));
    DrawText(painter, QPoint(30, 18), QStringLiteral("小红(xiaohong)"), Qt::white);
    // Fills the client only after the title text, so the caption drawn on the title bar at y < 27
    // stays.
    painter.fillRect(client, sky::Body);
    // Session buttons, history view, tool bar, input box, send button; the work area at the right.
    const int workLeft = client.right() + 1 - 166;
    const char* const actions[] = {"ActSendFile.png", "ActVideo.png", "ActRemote.png"};
    for (int i = 0; i < 3; ++i)
        painter.drawImage(client.left() + 8 + i * 40, client.top() + 4, pieces(QString::fromLatin1(actions[i])));
    const QRect history(client.left() + 6, client.top() + 42, workLeft - client.left() - 18, 250);
    painter.fillRect(history, Qt::white);
    painter.setPen(sky::PanelLine);
    painter.drawRect(history.adjusted(0, 0, -1, -1));
    DrawText(painter, history.topLeft() + QPoint(8, 18), QStringLiteral("小红 12:01:05"), QColor(0, 84, 166));
    DrawText(painter, history.topLeft() + QPoint(18, 36), QStringLiteral("你好！"), Qt::black);
    painter.drawImage(history.topLeft() + QPoint(62, 22), pieces("Info0.png"));
    const char* const tools[] = {"ToolFont.png", "ToolEmoticon.png", "ToolImage.png", "ToolCapture.png",
                                 "ToolQuickReply.png"};
    for (int i = 0; i < 5; ++i)
        painter.drawImage(history.left() + 4 + i * 26, history.bottom() + 6, pieces(QString::fromLatin1(tools[i])));
    const QRect input(history.left(), history.bottom() + 30, history.width(), 110);
    painter.fillRect(input, Qt::white);
    painter.setPen(sky::PanelLine);
    painter.drawRect(input.adjusted(0, 0, -1, -1));
    const QImage send = pieces("SendMsg.bmp");
    painter.drawImage(input.right() - send.width() - 16, input.bottom() + 8, send);
    painter.drawImage(input.right() - 15, input.bottom() + 8, pieces("SendMsgMenu.bmp"));
    // The 9-wide toggle strip spans x 421 to 429, ending at the work area; the card then starts 9
    // further right, at 438.
    painter.drawImage(workLeft - 8, client.top() + 180, pieces("Indent.bmp"));
    const int panelLeft = workLeft + 9;
    painter.drawImage(panelLeft, client.top(), pieces("Dis043.jpg"));
    const QImage top = pieces("Dis043.jpg");
    // The card is 220 rows in total: the top piece, a white middle of 220 - 8 - 26 = 186 rows, and
    // the 26-row bottom piece at client top + 194.
    painter.fillRect(QRect(panelLeft, client.top() + top.height(), top.width(), 220 - top.height() - 26), Qt::white);
    // Centres a 96-wide avatar in the card: (148 - 96) / 2 = 26.
    painter.drawImage(panelLeft + (top.width() - 96) / 2, client.top() + 20, pieces("DefUser.jpg"));
    DrawText(painter, QPoint(panelLeft + 12, client.top() + 134), QStringLiteral("小红"), Qt::black);
    DrawText(painter, QPoint(panelLeft + 12, client.top() + 154), QStringLiteral("无信息"), QColor(128, 128, 128));
    painter.drawImage(panelLeft, client.top() + 220 - 26, pieces("Dis042.jpg"));
    DrawText(painter, QPoint(panelLeft + top.width() - 58, client.top() + 211), QStringLiteral("详细信息"),
             sky::Accent);
    painter.end();
    return Rounded(window);
}
