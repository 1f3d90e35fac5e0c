// The main window's content frame, drawn for a client area 256 pixels wide (the window's
// smallest width of 266 less its two 5-pixel sides): the own-information strip (61 pixels),
// the search bar (30), the page header (33) and the bottom bar (49).
#include "asset_writer.h"
#include "glyphs.h"
#include "pictures.h"
#include "sky_palette.h"

#include <QLinearGradient>
#include <QPainterPath>

namespace {

constexpr int ClientWidth = 256;
constexpr int InfoHeight = 61;
constexpr int SearchHeight = 30;
constexpr int HeaderHeight = 33;
constexpr int BarHeight = 49;

// Where the small pieces sit on their strips, so their backgrounds continue the strip's.
constexpr int AvatarBorderTop = 4;     // Dis013 at (4, 4), the avatar 48 x 48 inside at (7, 7)
constexpr int SignatureBorderTop = 34; // Dis033 at (62, 34), the editor inside at (64, 36)
constexpr int BarButtonTop = 6;        // bottom-bar buttons 37 pixels high at y = 6

// The gradient is anchored offset rows above the piece. A piece drawn from row offset of the bar
// therefore gets the colours of those bar rows: with offset 6, its row 0 matches bar row 6.
void FillBarRows(QPainter& painter, const QRectF& area, int offset)
{
    QLinearGradient gradient(0, -offset, 0, BarHeight - offset);
    gradient.setColorAt(0.0, QColor(0xe9, 0xf4, 0xfd));
    gradient.setColorAt(1.0, QColor(0xc8, 0xe1, 0xf6));
    painter.fillRect(area, gradient);
}

// A full-width panel with a translucent cloud near the right edge and a 1-pixel line on its bottom
// row.
QImage InfoStrip()
{
    QImage image = sky::Canvas({ClientWidth, InfoHeight});
    QPainter painter(&image);
    sky::Prepare(painter);
    sky::FillPanel(painter, QRectF(0, 0, ClientWidth, InfoHeight), InfoHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 150));
    painter.drawPath(sky::Cloud(QRectF(ClientWidth - 70, 4, 64, 26)));
    painter.fillRect(QRectF(0, InfoHeight - 1, ClientWidth, 1), sky::PanelLine);
    return image;
}

QImage AvatarBorder()
{
    QImage image = sky::Canvas({54, 54});
    QPainter painter(&image);
    sky::Prepare(painter);
    sky::FillPanelRows(painter, QRectF(0, 0, 54, 54), AvatarBorderTop, InfoHeight);
    painter.setPen(Qt::NoPen);
    // The shadow is drawn first, shifted 1.5 right and 2 down, so it shows below and right of the
    // white frame drawn next.
    painter.setBrush(QColor(0x1d, 0x4e, 0x7d, 40)); // soft shadow
    painter.drawRoundedRect(QRectF(1.5, 2, 52, 52), 5, 5);
    painter.setBrush(Qt::white);
    painter.setPen(QPen(sky::FieldBorder, 1));
    painter.drawRoundedRect(QRectF(0.5, 0.5, 52, 52), 5, 5);
    // The inner area is inset 3 pixels: with the border at (4, 4), the avatar area starts at (7,
    // 7).
    painter.fillRect(QRectF(3, 3, 48, 48), QColor(0xea, 0xf4, 0xfc));
    return image;
}

// A white rounded field on panel rows starting at panelOffset of a panel panelHeight high. Dis033
// uses 176x22 at row 34 of the 61-row strip.
QImage EditBorder(int width, int height, int panelOffset, int panelHeight)
{
    QImage image = sky::Canvas({width, height});
    QPainter painter(&image);
    sky::Prepare(painter);
    sky::FillPanelRows(painter, QRectF(0, 0, width, height), panelOffset, panelHeight);
    painter.setBrush(Qt::white);
    painter.setPen(QPen(sky::FieldBorder, 1));
    painter.drawRoundedRect(QRectF(0.5, 0.5, width - 1, height - 1), 3, 3);
    return image;
}

// The search bar: a white rounded field from y = 4 to 26 on a light band; the left cap,
// the stretchable middle and the right cap with the search button.
void SearchBand(QPainter& painter, int width)
{
    // The band is vertical, so pieces of any width tile side by side without a seam.
    QLinearGradient band(0, 0, 0, SearchHeight);
    band.setColorAt(0, QColor(0xe2, 0xf0, 0xfc));
    band.setColorAt(1, QColor(0xd3, 0xe8, 0xf9));
    painter.fillRect(QRectF(0, 0, width, SearchHeight), band);
}

QImage SearchPiece(int width, bool leftCap, bool rightCap, bool hot)
{
    QImage image = sky::Canvas({width, SearchHeight});
    QPainter painter(&image);
    sky::Prepare(painter);
    SearchBand(painter, width);
    // At a capped side the field is inset 4.5. At an open side it runs 20 pixels past the edge, so
    // its rounded end falls outside the image and only straight top and bottom edges show. Width
    // 10 with a left cap gives x from 4.5 to 30; the 200-wide middle gives -20 to 220.
    const QRectF field(leftCap ? 4.5 : -20, 4.5, (rightCap ? width - 4.5 : width + 20) - (leftCap ? 4.5 : -20), 21);
    QPainterPath shape;
    shape.addRoundedRect(field, 10.5, 10.5);
    painter.fillPath(shape, Qt::white);
    painter.setPen(QPen(sky::FieldBorder, 1));
    painter.drawPath(shape);
    painter.setPen(QPen(QColor(0xe6, 0xf0, 0xf8), 1)); // inner top shade of the field
    // The shade sits one row below the top border and stops 10 pixels short of a cap so it stays
    // inside the curve.
    painter.drawLine(QPointF(leftCap ? 10 : 0, 5.5), QPointF(rightCap ? width - 10 : width, 5.5));
    if (rightCap) {
        // On the 34-wide cap the button spans x 6.5 to 27.5, ending 2 pixels inside the field edge
        // at 29.5.
        const QRectF button(width - 27.5, 6.5, 21, 17);
        // The hot state adds a pale plate and draws the magnifier in the accent colour.
        if (hot) {
            QPainterPath plate;
            plate.addRoundedRect(button, 8.5, 8.5);
            painter.fillPath(plate, QColor(0xd5, 0xeb, 0xfd));
        }
        glyph::Magnifier(painter, QRectF(button.center().x() - 7, button.center().y() - 7, 14, 14),
                         hot ? sky::Accent : sky::SoftInk);
    }
    return image;
}

// The page header: three tab slots 60 pixels wide at x = 6, 68 and 130, from y = 5 down.
// `current` is the page in front; `hovered` the slot under the pointer, or -1.
QRectF TabSlot(int index) { return QRectF(6 + index * 62 + 0.5, 5.5, 59, HeaderHeight - 5); }

QImage PageHeader(int current, int hovered)
{
    QImage image = sky::Canvas({ClientWidth, HeaderHeight});
    QPainter painter(&image);
    sky::Prepare(painter);
    QLinearGradient band(0, 0, 0, HeaderHeight);
    band.setColorAt(0, QColor(0xd9, 0xec, 0xfb));
    band.setColorAt(1, QColor(0xc3, 0xdf, 0xf6));
    painter.fillRect(image.rect(), band);
    painter.fillRect(QRectF(0, HeaderHeight - 1, ClientWidth, 1), sky::FieldBorder);

    for (int slot = 0; slot < 3; ++slot) {
        const QRectF tab = TabSlot(slot);
        QPainterPath shape;
        // The outline is open at the bottom and its sides reach one row below the tab. No line is
        // drawn along the tab's base.
        shape.moveTo(tab.left(), tab.bottom() + 1);
        shape.lineTo(tab.left(), tab.top() + 5);
        shape.quadTo(tab.left(), tab.top(), tab.left() + 5, tab.top());
        shape.lineTo(tab.right() - 5, tab.top());
        shape.quadTo(tab.right(), tab.top(), tab.right(), tab.top() + 5);
        shape.lineTo(tab.right(), tab.bottom() + 1);
        if (slot == current) {
            QLinearGradient face(tab.topLeft(), tab.bottomLeft());
            face.setColorAt(0, Qt::white);
            face.setColorAt(1, QColor(0xf6, 0xfb, 0xff));
            painter.fillPath(shape, face);
            painter.setPen(QPen(sky::FieldBorder, 1));
            painter.drawPath(shape);
            // The white row covers the header's bottom border between the front tab's sides, so
            // the tab joins the page below it.
            painter.fillRect(QRectF(tab.left() + 0.5, HeaderHeight - 1, tab.width() - 1, 1), Qt::white);
        } else if (slot == hovered) {
            QLinearGradient face(tab.topLeft(), tab.bottomLeft());
            face.setColorAt(0, QColor(0xf4, 0xfa, 0xff));
            face.setColorAt(1, QColor(0xd6, 0xeb, 0xfc));
            painter.fillPath(shape, face);
            painter.setPen(QPen(QColor(0x9c, 0xc9, 0xef), 1));
            painter.drawPath(shape);
        }
        const bool lit = slot == current || slot == hovered;
        const QRectF glyphBox(tab.center().x() - 11, tab.center().y() - 10, 22, 22);
        const QColor ink = lit ? sky::Accent : sky::SoftInk;
        // The glyphs are tied to the slot index: 0 is people, 1 the clock, 2 the star. Lit slots
        // use brighter fill and ink.
        if (slot == 0)
            glyph::People(painter, glyphBox, ink);
        else if (slot == 1)
            glyph::Clock(painter, glyphBox, lit ? QColor(0xe9, 0xf5, 0xff) : QColor(0xdc, 0xec, 0xf8), ink);
        else
            glyph::Star(painter, glyphBox, lit ? sky::Sun : QColor(0xc9, 0xd9, 0xe6),
                        lit ? QColor(0xc0, 0x8a, 0x10) : sky::SoftInk);
    }
    return image;
}

QImage BottomBar()
{
    QImage image = sky::Canvas({ClientWidth, BarHeight});
    QPainter painter(&image);
    // Offset 0 gives the reference rows that BarButton's offset 6 continues.
    FillBarRows(painter, QRectF(0, 0, ClientWidth, BarHeight), 0);
    painter.fillRect(QRectF(0, 0, ClientWidth, 1), sky::PanelLine);
    // A translucent white line right under the top border gives the bar a raised edge.
    painter.fillRect(QRectF(0, 1, ClientWidth, 1), QColor(255, 255, 255, 180));
    return image;
}

enum class TBarButton { MainMenu, Refresh, MySpace };

// The main-menu button is 44 wide for its logo and arrow, the others 34, all 37 high. The
// background is taken from bar rows 6 to 42.
QImage BarButton(TBarButton kind, bool hot)
{
    const int width = kind == TBarButton::MainMenu ? 44 : 34;
    QImage image = sky::Canvas({width, 37});
    QPainter painter(&image);
    sky::Prepare(painter);
    FillBarRows(painter, QRectF(0, 0, width, 37), BarButtonTop);
    if (hot)
        sky::DrawHoverPlate(painter, QRectF(1, 1, width - 2, 35));
    switch (kind) {
    case TBarButton::MainMenu:
        glyph::Logo(painter, QRectF(5, 5, 27, 27));
        glyph::Arrow(painter, QRectF(29, 14, 11, 11), sky::Ink, glyph::TDirection::Down);
        break;
    case TBarButton::Refresh:
        glyph::Refresh(painter, QRectF(6, 7, 22, 22), hot ? sky::Accent : sky::Ink);
        break;
    case TBarButton::MySpace:
        // The star uses the same colours whether hot or not.
        glyph::Star(painter, QRectF(6, 7, 22, 22), QColor(0xc9, 0xd9, 0xe6), sky::SoftInk);
        break;
    }
    return image;
}

} // namespace

// The save order here is the order in which the contact sheet lists these pictures. The extension
// of each name picks its encoding.
void MakeControlCenterPictures(TAssetWriter& writer)
{
    writer.SavePicture(SkinFolder + "Dis012.jpg", InfoStrip());
    writer.SavePicture(SkinFolder + "Dis013.jpg", AvatarBorder());
    writer.SavePicture(SkinFolder + "Dis033.jpg", EditBorder(176, 22, SignatureBorderTop, InfoHeight));

    writer.SavePicture(SkinFolder + "Dis015.jpg", SearchPiece(10, true, false, false));
    writer.SavePicture(SkinFolder + "Dis016.jpg", SearchPiece(200, false, false, false));
    writer.SavePicture(SkinFolder + "Search.BMP", SearchPiece(34, false, true, false));
    writer.SavePicture(SkinFolder + "SearchHot.BMP", SearchPiece(34, false, true, true));

    // This writes Page0, Page1 and Page2, plus Page01Hot, Page02Hot, Page10Hot and Page12Hot:
    // seven headers in all.
    for (int current = 0; current < 3; ++current) {
        writer.SavePicture(SkinFolder + QStringLiteral("Page%1.bmp").arg(current), PageHeader(current, -1));
        for (int hovered = 0; hovered < 3; ++hovered)
            if (hovered != current && current < 2) // page 2 is never in front with a hover
                writer.SavePicture(SkinFolder + QStringLiteral("Page%1%2Hot.bmp").arg(current).arg(hovered),
                                   PageHeader(current, hovered));
    }

    writer.SavePicture(SkinFolder + "Dis017.jpg", BottomBar());
    writer.SavePicture(SkinFolder + "MenuMain.bmp", BarButton(TBarButton::MainMenu, false));
    writer.SavePicture(SkinFolder + "MenuMainHot.bmp", BarButton(TBarButton::MainMenu, true));
    writer.SavePicture(SkinFolder + "Refresh.bmp", BarButton(TBarButton::Refresh, false));
    writer.SavePicture(SkinFolder + "RefreshHot.bmp", BarButton(TBarButton::Refresh, true));
    writer.SavePicture(SkinFolder + "MySpace.bmp", BarButton(TBarButton::MySpace, false));
}
