#pragma once
#include "codec/share.h"

#include <QDialog>

class QFontDialog;
class QPushButton;

// The font of the user's messages: typeface, size, styles and colour in one dialog.
class TChatFontDialog : public QDialog {
    Q_OBJECT
public:
    explicit TChatFontDialog(const TFontFormat& font, QWidget* parent = nullptr);

    TFontFormat chosenFont() const;
    void setColor(const QColor& color);

private:
    void chooseColor();

    QFontDialog* fonts_ = nullptr;
    QPushButton* colorButton_ = nullptr;
    QColor color_;
};
