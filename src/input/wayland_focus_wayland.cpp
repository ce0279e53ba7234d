// The focused application on wlroots compositors: the toplevel list of
// zwlr_foreign_toplevel_manager_v1, in which the compositor marks the activated one.
#include <wayland-client.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <list>
#include <string>

#include "input/wayland_focus.hpp"
#include "input/wayland_roundtrip.hpp"
#include "wlr-foreign-toplevel-management-unstable-v1-client.h"

namespace quenderlin::input {
namespace {

// The longest wait for the compositor to bring the list up to date before a phrase.
constexpr std::chrono::milliseconds LIST_TIMEOUT{1000};

// One toplevel as the compositor described it; changes count once its `done` event came.
struct Toplevel {
  // Owned by this entry: the proxy is destroyed when names() drops a closed toplevel, or else by
  // ~Connection.
  zwlr_foreign_toplevel_handle_v1* handle = nullptr;
  std::string app_id, pending_app_id;
  bool activated = false, pending_activated = false;
  bool closed = false;
};

// The handlers change this only while connect() or names() waits in roundtrip_within, so the list
// stands still between calls. Its address is the user data of the registry and the manager, so the
// object has to stay where it was made.
struct Connection {
  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  zwlr_foreign_toplevel_manager_v1* manager = nullptr;
  std::list<Toplevel> toplevels;  // stable addresses: each is the user data of its handle
  bool broken = false;

  Connection() = default;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() {
    // Without a display nothing else exists, since registry, manager and handles all come from it.
    // With one, the proxies go first, because wl_display_disconnect frees the connection they use.
    if (display == nullptr) return;
    for (Toplevel& t : toplevels) zwlr_foreign_toplevel_handle_v1_destroy(t.handle);
    if (manager != nullptr) zwlr_foreign_toplevel_manager_v1_destroy(manager);
    if (registry != nullptr) wl_registry_destroy(registry);
    wl_display_disconnect(display);
  }
};

// Empty but needed: libwayland aborts the process when an event arrives whose listener entry is
// null. The same goes for the other empty handlers.
void on_title(void*, zwlr_foreign_toplevel_handle_v1*, const char*) {}
void on_app_id(void* data, zwlr_foreign_toplevel_handle_v1*, const char* app_id) {
  static_cast<Toplevel*>(data)->pending_app_id = app_id;
}
void on_output_enter(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
void on_output_leave(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
void on_state(void* data, zwlr_foreign_toplevel_handle_v1*, wl_array* states) {
  auto* t = static_cast<Toplevel*>(data);
  // Each event carries the whole set of states, so a set without the activated entry means that
  // the toplevel lost activation. The array's size is in bytes: 8 bytes hold two states.
  t->pending_activated = false;
  const auto* state = static_cast<const std::uint32_t*>(states->data);
  for (std::size_t i = 0; i < states->size / sizeof(std::uint32_t); ++i) {
    if (state[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED) t->pending_activated = true;
  }
}
void on_done(void* data, zwlr_foreign_toplevel_handle_v1*) {
  auto* t = static_cast<Toplevel*>(data);
  t->app_id = t->pending_app_id;
  t->activated = t->pending_activated;
}
void on_closed(void* data, zwlr_foreign_toplevel_handle_v1*) { static_cast<Toplevel*>(data)->closed = true; }
void on_parent(void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {}
const zwlr_foreign_toplevel_handle_v1_listener HANDLE_LISTENER{on_title, on_app_id, on_output_enter, on_output_leave,
                                                               on_state, on_done,   on_closed,       on_parent};

// The listener is set before this handler returns, because the events that describe the handle
// come right after this one and would be dropped without it.
void on_toplevel(void* data, zwlr_foreign_toplevel_manager_v1*, zwlr_foreign_toplevel_handle_v1* handle) {
  auto* c = static_cast<Connection*>(data);
  Toplevel& t = c->toplevels.emplace_back();
  t.handle = handle;
  zwlr_foreign_toplevel_handle_v1_add_listener(handle, &HANDLE_LISTENER, &t);
}
void on_finished(void* data, zwlr_foreign_toplevel_manager_v1* manager) {
  auto* c = static_cast<Connection*>(data);
  zwlr_foreign_toplevel_manager_v1_destroy(manager);
  // Null keeps ~Connection from destroying the manager a second time and lets names() return
  // early.
  c->manager = nullptr;
}
const zwlr_foreign_toplevel_manager_v1_listener MANAGER_LISTENER{on_toplevel, on_finished};

void on_global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
  auto* c = static_cast<Connection*>(data);
  if (std::strcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name) != 0 || c->manager != nullptr) return;
  // Version 3 brought the `parent` event, the last entry of HANDLE_LISTENER. A compositor that
  // offers 2 is bound at 2, one that offers 4 at 3.
  c->manager = static_cast<zwlr_foreign_toplevel_manager_v1*>(
      wl_registry_bind(registry, name, &zwlr_foreign_toplevel_manager_v1_interface, std::min(version, 3u)));
  zwlr_foreign_toplevel_manager_v1_add_listener(c->manager, &MANAGER_LISTENER, c);
}
void on_global_remove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener REGISTRY_LISTENER{on_global, on_global_remove};

class ToplevelFocus : public FocusedApp {
 public:
  std::vector<std::string> names() override {
    if (!connection_ || connection_->broken) connect();
    // A compositor without the protocol leaves the manager null; that connection is kept, and the
    // call ends here without a round trip.
    if (!connection_ || connection_->manager == nullptr) return {};
    // On a new connection this is the second round trip: the first one bound the manager, and this
    // one brings in the toplevels announced in answer.
    if (!roundtrip_within(connection_->display, LIST_TIMEOUT)) {
      connection_->broken = true;  // gone or silent: connect again for the next phrase
      return {};
    }
    // Closed toplevels are forgotten here, outside the event handlers.
    connection_->toplevels.remove_if([](const Toplevel& t) {
      // remove_if calls this once per element, so each closed handle is destroyed once, together
      // with the entry its listener points to.
      if (t.closed) zwlr_foreign_toplevel_handle_v1_destroy(t.handle);
      return t.closed;
    });
    for (const Toplevel& t : connection_->toplevels) {
      // An activated toplevel with an empty app id is passed over, and the search goes on to the
      // next.
      if (t.activated && !t.app_id.empty()) return {t.app_id};
    }
    return {};
  }

 private:
  void connect() {
    connection_.reset();
    auto c = std::make_unique<Connection>();
    c->display = wl_display_connect(nullptr);
    if (c->display == nullptr) return;
    c->registry = wl_display_get_registry(c->display);
    // The listener keeps this raw pointer; moving the unique_ptr into connection_ later leaves the
    // object at the same address.
    wl_registry_add_listener(c->registry, &REGISTRY_LISTENER, c.get());
    // On failure c closes its display as it goes out of scope and connection_ stays null, so the
    // next names() tries again.
    if (!roundtrip_within(c->display, LIST_TIMEOUT)) return;
    connection_ = std::move(c);
  }

  std::unique_ptr<Connection> connection_;
};

}  // namespace

std::unique_ptr<FocusedApp> make_toplevel_focus() { return std::make_unique<ToplevelFocus>(); }

}  // namespace quenderlin::input
