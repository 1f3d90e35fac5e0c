#pragma once
#include <QString>

class QLabel;

namespace telmir {

// Texts a peer wrote (names, signatures, file names, notices) are shown as they are: a label
// or tool tip would otherwise take anything that looks like markup as rich text.
void makePlainText(QLabel* label);
// A tool tip that shows the text as it is (a text without anything like markup stays as it is).
QString plainToolTip(const QString& text);

} // namespace telmir
