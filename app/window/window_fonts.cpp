/*
 * Builds both window fonts through one helper, so they share the family fallback list and differ
 * only in pixel size.
 */
#include "app/window/window_fonts.h"

#include <QStringList>

namespace {

QFont TahomaAt(int pixels) {
  QFont font;
  font.setFamilies(QStringList{"Tahoma", "DejaVu Sans Condensed", "DejaVu Sans"});
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixels);
  return font;
}

}  // namespace

QFont WindowFont() { return TahomaAt(kWindowFontPixels); }

QFont StartButtonFont() { return TahomaAt(kStartButtonFontPixels); }
