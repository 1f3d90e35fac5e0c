// The user-information window (484 x 344 with its frame, so 474 x 303 inside), the about
// box picture and the history viewer's picture buttons.
//
// Information window inside the frame, top to bottom: the page header (BaseInfoTitle.bmp or
// MoreInfoTitle.bmp, 474 x 30, tabs at x 8..88 and 92..172), the page picture (Dis038.jpg or
// Dis039.jpg, 458 x 225 at (8, 34)) and the button row, all on Dis031.jpg (474 x 303). The
// buttons But_Yes.jpg and But_Close.jpg (72 x 24) sit on the bottom band at y = 270.
// The field captions are not drawn into the pages: the window shows them as labels, so the
// layout of the fields stays free.
#include "asset_writer.h"
#include "glyphs.h"
#include "pictures.h"
#include "sky_palette.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>

namespace {

constexpr QSize InfoInside(474, 303);
// The bottom band runs from here to the inside height, 303 - 262 = 41 rows, so the 24-row buttons
// placed at y = 270 sit 8 rows below its top edge.
constexpr int ButtonBandTop = 262;

// Builds Dis031.jpg: plain body colour with a vertical gradient band at the bottom. The gradient
// uses image coordinates, so its stops 0 and 1 fall on rows 262 and 303.
QImage InfoBackground()
{
    QImage image = sky::Canvas(InfoInside);
    QPainter painter(&image);
    painter.fillRect(image.rect(), sky::Body);
    QLinearGradient band(0, ButtonBandTop, 0, InfoInside.height());
    band.setColorAt(0, QColor(0xd6, 0xea, 0xfa));
    band.setColorAt(1, QColor(0xc7, 0xe1, 0xf7));
    painter.fillRect(QRect(0, ButtonBandTop, InfoInside.width(), InfoInside.height() - ButtonBandTop), band);
    // A one-row PanelLine on the band's first row divides it from the pages above.
    painter.fillRect(QRect(0, ButtonBandTop, InfoInside.width(), 1), sky::PanelLine);
    return image;
}

// Builds a 458 x 225 page picture; `withAvatar` adds the avatar frame and moves the field rules to
// its right.
QImage InfoPage(bool withAvatar)
{
    QImage image = sky::Canvas({458, 225});
    QPainter painter(&image);
    sky::Prepare(painter);
    image.fill(sky::Body);
    painter.setBrush(Qt::white);
    painter.setPen(QPen(sky::FieldBorder, 1));
    // The half-pixel offset puts the 1-pixel pen on pixel centres, and 457 x 224 then reaches the
    // last row and column of the image.
    painter.drawRoundedRect(QRectF(0.5, 0.5, 457, 224), 5, 5);
    if (withAvatar) { // the frame around the 99 x 111 avatar
        painter.setBrush(QColor(0xea, 0xf4, 0xfc));
        painter.setPen(QPen(sky::PanelLine, 1));
        // The frame spans x 11.5..115.5, leaving a few pixels of margin around the 99 x 111
        // avatar.
        painter.drawRoundedRect(QRectF(11.5, 11.5, 104, 116), 4, 4);
    }
    // Faint rules under the rows of fields.
    painter.setPen(QPen(QColor(0xe3, 0xef, 0xf9), 1));
    // 132 keeps the rules clear of the avatar frame's right edge at 115.5.
    const double left = withAvatar ? 132 : 14;
    // Rows fall at 40.5, 74.5, 108.5, 142.5, 176.5 and 210.5; the next, 244.5, fails the test, so
    // six rules are drawn.
    for (double y = 40.5; y < 220; y += 34)
        painter.drawLine(QPointF(left, y), QPointF(444, y));
    return image;
}

// Draws the two-tab header with tab `current` (0 or 1) in the title gradient, framed in FrameEdge
// and captioned in bold white; the other tab stays pale.
QImage PageHeader(int current)
{
    QImage image = sky::Canvas({InfoInside.width(), 30});
    QPainter painter(&image);
    sky::Prepare(painter);
    painter.fillRect(image.rect(), sky::Body);
    painter.fillRect(QRectF(0, 29, InfoInside.width(), 1), sky::FieldBorder);
    const QString captions[] = {QStringLiteral("基础资料"), QStringLiteral("更多资料")};
    for (int tab = 0; tab < 2; ++tab) {
        // Tab 0 covers x 8.5..88.5 and tab 1 covers 92.5..172.5, matching the tab spans the window
        // expects.
        const QRectF area(8.5 + tab * 84, 5.5, 80, 25);
        QPainterPath shape;
        // The shape reaches 8 rows below the area, to y 38.5, so its lower rounded corners fall
        // outside the clip and the tab looks square at the bottom.
        shape.addRoundedRect(area.adjusted(0, 0, 0, 8), 5, 5);
        QLinearGradient face(area.topLeft(), area.bottomLeft());
        if (tab == current) {
            face.setColorAt(0, sky::TitleTop);
            face.setColorAt(1, sky::TitleBottom);
        } else {
            face.setColorAt(0, QColor(0xf4, 0xfa, 0xff));
            face.setColorAt(1, QColor(0xd2, 0xe8, 0xfa));
        }
        painter.save();
        // Clipping at 29 rows leaves the FieldBorder rule on row 29 visible under both tabs. Save
        // and restore keep the clip from cutting the caption.
        painter.setClipRect(QRectF(0, 0, InfoInside.width(), 29));
        painter.fillPath(shape, face);
        painter.setPen(QPen(tab == current ? sky::FrameEdge : sky::FieldBorder, 1));
        painter.drawPath(shape);
        painter.restore();
        sky::DrawCenteredText(painter, area.adjusted(0, 0, 0, -1), captions[tab], tab == current ? Qt::white : sky::Ink,
                              12, tab == current);
    }
    return image;
}

// The background is filled first so the pixels the rounded face leaves uncovered match what the
// button sits on. `danger` is passed on to choose the face style.
QImage TextButton(const QString& caption, QSize size, const QColor& background, bool danger = false)
{
    QImage image = sky::Canvas(size);
    QPainter painter(&image);
    sky::Prepare(painter);
    image.fill(background);
    sky::DrawButtonFace(painter, QRectF(QPointF(0, 0), size), false, danger);
    sky::DrawCenteredText(painter, QRectF(0, 0, size.width(), size.height() - 1), caption, Qt::white, 12);
    return image;
}

// Builds the 509 x 160 about picture: a sky gradient, translucent clouds, the logo and the program
// name.
QImage AboutBanner()
{
    QImage image = sky::Canvas({509, 160});
    QPainter painter(&image);
    sky::Prepare(painter);
    QLinearGradient backdrop(0, 0, 0, 160);
    backdrop.setColorAt(0, QColor(0x4c, 0xa2, 0xe8));
    backdrop.setColorAt(1, QColor(0xb8, 0xe0, 0xfb));
    painter.fillRect(image.rect(), backdrop);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 90));
    painter.drawPath(sky::Cloud(QRectF(300, 26, 150, 62)));
    painter.setBrush(QColor(255, 255, 255, 140));
    painter.drawPath(sky::Cloud(QRectF(380, 96, 170, 80)));
    painter.drawPath(sky::Cloud(QRectF(-40, 110, 180, 70)));
    glyph::Logo(painter, QRectF(34, 36, 76, 76));
    painter.setFont(sky::TextFont(40, true));
    painter.setPen(QColor(0x0f, 0x4a, 0x86, 90));
    // The name is drawn first 2 pixels down and right in a translucent dark blue, then in white on
    // top, so the first pass shows as a shadow.
    painter.drawText(QPointF(132, 86), QStringLiteral("Telmir"));
    painter.setPen(Qt::white);
    painter.drawText(QPointF(130, 84), QStringLiteral("Telmir"));
    painter.setFont(sky::TextFont(15));
    painter.setPen(QColor(0x10, 0x4a, 0x80));
    painter.drawText(QPointF(134, 112), QStringLiteral("局域网即时通讯"));
    return image;
}

enum class TPageStep { First, Previous, Next, Last };

// For First and Last a 2-pixel bar marks the end. First puts the arrow box at x 7 with the bar at
// 7..9; Last puts the box at 3 with the bar at 17..19; Previous and Next centre the box at 5.
QImage PageButton(TPageStep step)
{
    QImage image = sky::Canvas({26, 24});
    QPainter painter(&image);
    sky::Prepare(painter);
    image.fill(sky::Body);
    sky::DrawButtonFace(painter, QRectF(0, 0, 26, 24), false);
    const bool back = step == TPageStep::First || step == TPageStep::Previous;
    const bool end = step == TPageStep::First || step == TPageStep::Last;
    glyph::Arrow(painter, QRectF(end ? (back ? 7 : 3) : 5, 4, 16, 16), Qt::white,
                 back ? glyph::TDirection::Left : glyph::TDirection::Right);
    if (end)
        painter.fillRect(QRectF(back ? 7 : 17, 7.5, 2, 9), Qt::white);
    return image;
}

} // namespace

void MakeInfoPictures(TAssetWriter& writer)
{
    writer.SavePicture(SkinFolder + "Dis031.jpg", InfoBackground());
    writer.SavePicture(SkinFolder + "Dis038.jpg", InfoPage(true));
    writer.SavePicture(SkinFolder + "Dis039.jpg", InfoPage(false));
    writer.SavePicture(SkinFolder + "BaseInfoTitle.bmp", PageHeader(0));
    writer.SavePicture(SkinFolder + "MoreInfoTitle.bmp", PageHeader(1));
    // This colour lies between the band's gradient stops, so the corners of the two dialog buttons
    // blend into the band.
    const QColor band(0xd0, 0xe6, 0xf9);
    writer.SavePicture(SkinFolder + "But_Yes.jpg", TextButton(QStringLiteral("确定"), {72, 24}, band));
    writer.SavePicture(SkinFolder + "But_Close.jpg", TextButton(QStringLiteral("关闭"), {72, 24}, band));

    writer.SavePicture(SkinFolder + "About.jpg", AboutBanner());

    writer.SavePicture(SkinFolder + "HistoryFirst.bmp", PageButton(TPageStep::First));
    writer.SavePicture(SkinFolder + "HistoryPrev.bmp", PageButton(TPageStep::Previous));
    writer.SavePicture(SkinFolder + "HistoryNext.bmp", PageButton(TPageStep::Next));
    writer.SavePicture(SkinFolder + "HistoryLast.bmp", PageButton(TPageStep::Last));
    writer.SavePicture(SkinFolder + "HistorySave.bmp", TextButton(QStringLiteral("导出聊天记录"), {76, 24}, sky::Body));
    // Only the clear button uses the danger face.
    writer.SavePicture(SkinFolder + "HistoryClear.bmp",
                       TextButton(QStringLiteral("清除聊天记录"), {76, 24}, sky::Body, true));
}
