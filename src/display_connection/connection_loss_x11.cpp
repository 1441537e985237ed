/*
 * Polls the X connection Qt owns through a shared pointer, which must be cleared before the
 * application object takes the connection down.
 */
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <atomic>

#include "connection_loss.h"

namespace {

// Read by the check on whichever thread Qt gives a message.
std::atomic<xcb_connection_t*> gWatchedConnection{nullptr};

bool XConnectionBroken() {
  // Loaded once, so the null test and the query see the same pointer even if it is cleared in
  // between.
  xcb_connection_t* connection = gWatchedConnection.load();
  return connection != nullptr && xcb_connection_has_error(connection) != 0;
}

}  // namespace

LostDisplayWatch::DisplayLost WatchApplicationConnection() {
  const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr) {
    return nullptr;
  }
  gWatchedConnection = x11->connection();
  return XConnectionBroken;
}

void ForgetApplicationConnection() {
  gWatchedConnection = nullptr;
}
