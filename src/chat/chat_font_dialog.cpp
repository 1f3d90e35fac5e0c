/*
 * Joins an embedded, buttonless font chooser with a colour button. The typeface is read from the
 * chooser when it is asked for, while the colour is kept in color_ and shown as a swatch icon.
 * chosenFont combines the two into a FontFormat.
 */
#include "chat_font_dialog.h"

#include "chat/chat_fonts.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace telmir {

ChatFontDialog::ChatFontDialog(const FontFormat& font, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("字体"));
    fonts_ = new QFontDialog(fontOf(font), this);
    // NoButtons leaves OK and Cancel to this dialog's own button box; the Qt-drawn form is what
    // lets it sit inside this layout.
    fonts_->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    fonts_->setWindowFlags(Qt::Widget); // a part of this dialog, not a window of its own

    colorButton_ = new QPushButton(QStringLiteral("颜色..."), this);
    connect(colorButton_, &QPushButton::clicked, this, &ChatFontDialog::chooseColor);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(colorButton_);
    bottom->addStretch(1);
    bottom->addWidget(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fonts_);
    layout->addLayout(bottom);
    // Sets color_ and the swatch from the format's colour text. colorButton_ must already exist at
    // this point.
    setColor(colorOfText(font.color));
}

void ChatFontDialog::setColor(const QColor& color)
{
    color_ = color;
    QPixmap swatch(14, 14);
    swatch.fill(color_);
    colorButton_->setIcon(QIcon(swatch));
}

void ChatFontDialog::chooseColor()
{
    const QColor chosen = QColorDialog::getColor(color_, this, QStringLiteral("颜色"));
    // getColor returns an invalid colour when its dialog is cancelled, so the current colour then
    // stays.
    if (chosen.isValid())
        setColor(chosen);
}

FontFormat ChatFontDialog::chosenFont() const { return fontFormatOf(fonts_->currentFont(), color_); }

} // namespace telmir
