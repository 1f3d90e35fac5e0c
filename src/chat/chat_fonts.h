#pragma once
#include "codec/share.h"

#include <QColor>
#include <QFont>
#include <QTextCharFormat>

namespace telmir {

// Message fonts travel and are stored as FontFormat texts (name, colour text, style text,
// points); these turn them into what the text widgets use and back.

// Black for texts that are no colour; the desktop's colour for the toolkit's system colours.
QColor colorOfText(const QString& colorText);
QFont fontOf(const FontFormat& font);
QTextCharFormat charFormatOf(const FontFormat& font);
FontFormat fontFormatOf(const QFont& font, const QColor& color);

} // namespace telmir
