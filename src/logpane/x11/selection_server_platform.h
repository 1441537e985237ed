// What the display's platform does for SelectionServer: the transfers it serves on the
// application's own connection to the display. One implementation where the build has X11
// (selection_server_x11.cpp) and one where it has not (selection_server_no_x11.cpp), chosen in
// CMake; selection_server.cpp keeps the application's one server on it. Private to logpane_x11.
#pragma once

#include <QByteArray>
#include <memory>

namespace logpane {

class SelectionServer;

class ServedTransfers {
 public:
  // The transfers `server` serves, with `server` as the context of what they connect to; nullptr
  // where there is nothing to serve with: the build has no X11, or the application is not on X11.
  static std::unique_ptr<ServedTransfers> Open(SelectionServer& server);

  ServedTransfers(const ServedTransfers&) = delete;
  ServedTransfers& operator=(const ServedTransfers&) = delete;
  ServedTransfers(ServedTransfers&&) = delete;
  ServedTransfers& operator=(ServedTransfers&&) = delete;
  virtual ~ServedTransfers() = default;

  // Transfers under way.
  [[nodiscard]] virtual int Count() const = 0;
  [[nodiscard]] virtual int MostWritesInATurn() const = 0;
  // An event of the application's connection, as a native event filter has it; true where it was
  // taken here, and Qt is to see no more of it.
  virtual bool Filter(const QByteArray& eventType, void* message) = 0;

 protected:
  ServedTransfers() = default;
};

}  // namespace logpane
