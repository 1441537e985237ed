#include <gtest/gtest.h>

#include <QClipboard>

#include "selection_reader.h"

namespace {

using logpane::SelectionReader;

// Off X11 (here Qt's offscreen platform) the pane must read Qt's clipboard itself.
TEST(SelectionReaderFallbackTest, OffX11ItCannotReadAndSaysSo) {
  SelectionReader reader;
  for (const QClipboard::Mode mode : {QClipboard::Clipboard, QClipboard::Selection}) {
    EXPECT_FALSE(reader.Start(mode));
    EXPECT_FALSE(reader.Reading());
  }
}

}  // namespace
