// The window's fonts: Tahoma at 11 pixels for the window and its controls, 19 pixels
// for the start button. Where Tahoma is not installed, DejaVu Sans Condensed (close to
// Tahoma's widths, so the designed control sizes still fit their texts), then DejaVu Sans
// or any sans-serif face, stands in at the same pixel sizes. Window thread only (QFont
// needs the GUI).
#pragma once

#include <QFont>

inline constexpr int kWindowFontPixels = 11;
inline constexpr int kStartButtonFontPixels = 19;

QFont WindowFont();
QFont StartButtonFont();
