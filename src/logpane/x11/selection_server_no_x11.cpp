#include "selection_server_platform.h"

namespace logpane {

// Nothing to serve with where there is no X11: Qt's clipboard serves every request.
std::unique_ptr<ServedTransfers> ServedTransfers::Open(SelectionServer& /*server*/) {
  return nullptr;
}

}  // namespace logpane
