// The fonts the windows ask for: their own family first, then plain sans-serif ones, so that a
// machine without the family asked for draws text in a font made for it.
#include "window_font.h"

#include <gmock/gmock.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

namespace gui_test {
namespace {

using testing::ElementsAre;

TEST(WindowFontTest, TheFamilyAskedForComesFirstThenPlainSansSerifOnesOnce) {
  const QFont font = WithSansSerifFallbacks(QFont(QStringLiteral("MS Sans Serif"), 8));
  EXPECT_THAT(font.families(),
              ElementsAre("MS Sans Serif", "Microsoft Sans Serif", "Tahoma", "Segoe UI", "Arial",
                          "Liberation Sans", "Arimo", "DejaVu Sans"));
  EXPECT_EQ(font.styleHint(), QFont::SansSerif);
  EXPECT_EQ(font.pointSize(), 8);
  // A family that is a fallback already is not named twice.
  EXPECT_EQ(WithSansSerifFallbacks(QFont(QStringLiteral("Tahoma"))).families().count("Tahoma"), 1);
}

TEST(WindowFontTest, WhereTheFamilyAskedForIsMissingAFallbackIsUsed) {
  const QFont font = WithSansSerifFallbacks(QFont(QStringLiteral("No Such Family Anywhere"), 8));
  const QString used = QFontInfo(font).family();
  const QStringList fallbacks = font.families().mid(1);
  bool anyInstalled = false;
  for (const QString& family : fallbacks) {
    anyInstalled = anyInstalled || QFontDatabase::hasFamily(family);
  }
  if (!anyInstalled) {
    GTEST_SKIP() << "none of the fallbacks is installed";
  }
  EXPECT_TRUE(fallbacks.contains(used, Qt::CaseInsensitive)) << used.toStdString();
}

}  // namespace
}  // namespace gui_test
