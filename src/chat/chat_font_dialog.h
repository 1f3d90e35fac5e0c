#pragma once
#include "codec/share.h"

#include <QDialog>

class QFontDialog;
class QPushButton;

namespace telmir {

// The font of the user's messages: typeface, size, styles and colour in one dialog.
class ChatFontDialog : public QDialog {
    Q_OBJECT
public:
    explicit ChatFontDialog(const FontFormat& font, QWidget* parent = nullptr);

    FontFormat chosenFont() const;
    void setColor(const QColor& color);

private:
    void chooseColor();

    QFontDialog* fonts_ = nullptr;
    QPushButton* colorButton_ = nullptr;
    QColor color_;
};

} // namespace telmir
