// Colours the window derives from the palette, so that they read on light and dark themes alike.
#pragma once

#include <QColor>

class QLabel;
class QPalette;

// The contrast ratio of two colours by their relative luminance, from 1 (equal) to 21.
double ContrastRatio(const QColor& a, const QColor& b);

// A red for error text that keeps its contrast to the palette's window background: dark on a
// light background, light on a dark one.
QColor ErrorTextColor(const QPalette& palette);

// Draws the label's text in that red, following the palette when the theme changes; with error
// false, in the palette's own colour again.
void ShowAsError(QLabel* label, bool error = true);
