// Small helpers for the X11 code that talks to the server with xcb directly: the files built where
// the build has X11, and the tests' X11 clients. Include after Qt's headers.
#pragma once

#include <xcb/xcb.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace logpane {

// xcb hands out events, replies and errors in malloc'd memory.
struct XcbFreeDeleter {
  void operator()(void* pointer) const { std::free(pointer); }
};
template <typename T>
using XcbPointer = std::unique_ptr<T, XcbFreeDeleter>;

// The atoms of `names`, in one round trip to the server; XCB_NONE for any it did not give.
template <std::size_t N>
std::array<xcb_atom_t, N> InternAtoms(xcb_connection_t* connection,
                                      const std::array<const char*, N>& names) {
  std::array<xcb_intern_atom_cookie_t, N> cookies{};
  for (std::size_t i = 0; i < N; ++i) {
    cookies[i] =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(names[i])), names[i]);
  }
  std::array<xcb_atom_t, N> atoms{};
  for (std::size_t i = 0; i < N; ++i) {
    const XcbPointer<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection, cookies[i], nullptr));
    atoms[i] = reply != nullptr ? reply->atom : XCB_NONE;
  }
  return atoms;
}

// The resource IDs of this program's own connections to the X server, Qt's and each selection
// reader's: a window made on any of them is this program's, whichever client names it. Kept on
// the window's thread alone.
struct ResourceIds {
  std::uint32_t base = 0;
  std::uint32_t mask = 0;
};
inline std::vector<ResourceIds>& OwnConnections() {
  static std::vector<ResourceIds> connections;
  return connections;
}
inline void AddOwnConnection(xcb_connection_t* connection) {
  const xcb_setup_t* setup = xcb_get_setup(connection);
  OwnConnections().push_back({.base = setup->resource_id_base, .mask = setup->resource_id_mask});
}
// Before it closes: the server may hand its IDs to another client after that.
inline void RemoveOwnConnection(xcb_connection_t* connection) {
  const xcb_setup_t* setup = xcb_get_setup(connection);
  std::vector<ResourceIds>& connections = OwnConnections();
  for (auto ids = connections.begin(); ids != connections.end(); ++ids) {
    if (ids->base == setup->resource_id_base) {
      connections.erase(ids);
      return;
    }
  }
}
[[nodiscard]] inline bool OfOwnConnection(std::uint32_t id) {
  for (const ResourceIds& ids : OwnConnections()) {
    if ((id & ~ids.mask) == ids.base) {
      return true;
    }
  }
  return false;
}

}  // namespace logpane
