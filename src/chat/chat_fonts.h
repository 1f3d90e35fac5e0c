#pragma once
#include "codec/share.h"

#include <QColor>
#include <QFont>
#include <QTextCharFormat>

// Message fonts travel and are stored as TFontFormat texts (name, colour text, style text,
// points); these turn them into what the text widgets use and back.

// Black for texts that are no colour; the desktop's colour for the toolkit's system colours.
QColor colorOfText(const QString& colorText);
QFont fontOf(const TFontFormat& font);
QTextCharFormat charFormatOf(const TFontFormat& font);
TFontFormat fontFormatOf(const QFont& font, const QColor& color);
