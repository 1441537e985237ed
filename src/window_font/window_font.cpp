#include "window_font.h"

#include <QStringList>

QFont WithSansSerifFallbacks(QFont font) {
  // Windows' own (its TrueType successor of MS Sans Serif, then the newer UI fonts), the fonts
  // metric-compatible with Arial that Linux distributions ship, and Debian's default.
  static const QStringList kFallbacks = {QStringLiteral("Microsoft Sans Serif"),
                                         QStringLiteral("Tahoma"),
                                         QStringLiteral("Segoe UI"),
                                         QStringLiteral("Arial"),
                                         QStringLiteral("Liberation Sans"),
                                         QStringLiteral("Arimo"),
                                         QStringLiteral("DejaVu Sans")};
  QStringList families = font.families();
  if (families.isEmpty()) {
    families.push_back(font.family());
  }
  for (const QString& fallback : kFallbacks) {
    if (!families.contains(fallback, Qt::CaseInsensitive)) {
      families.push_back(fallback);
    }
  }
  font.setFamilies(families);
  font.setStyleHint(QFont::SansSerif);
  return font;
}
