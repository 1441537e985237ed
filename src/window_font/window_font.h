// The fonts the windows ask for. A font asked for by name, on a machine that lacks that family,
// falls back to the platform's choice, which need not be a font for text at all: a wine prefix
// without Windows' fonts hands over the first family it lists (a mathematical one, here), in which
// Qt's edits draw nothing. So every font asked for names, after its own family, the plain
// sans-serif families that Windows and Linux machines have, in order; where the family asked for
// is there, as "MS Sans Serif" is on Windows, nothing changes.
#pragma once

#include <QFont>

// `font` with the plain sans-serif families after its own, and a sans-serif style hint.
[[nodiscard]] QFont WithSansSerifFallbacks(QFont font);
