#include "selection_reader_platform.h"

namespace logpane {

// Nothing to read with where there is no X11: the caller reads QClipboard itself.
std::unique_ptr<SelectionTransfer> SelectionTransfer::Open(SelectionReader& /*reader*/,
                                                           std::chrono::milliseconds /*timeout*/) {
  return nullptr;
}

}  // namespace logpane
