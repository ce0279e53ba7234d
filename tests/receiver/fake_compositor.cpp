// A Wayland compositor that misbehaves on request, for the tests of what typing does then:
//   fake_compositor SOCKET MODE_FILE RECORD_FILE
// listens on SOCKET (a path), offers a seat, a virtual keyboard manager and a foreign-toplevel
// manager whose list holds one toplevel, "foot", and appends what the clients do to RECORD_FILE
// ("keymap", "key CODE STATE"). MODE_FILE holds one word, read at every new connection and every
// keymap (and watched, so that a change to "close" ends the connections there are):
//   accept   behave
//   refuse   answer a keymap with a protocol error (the client's connection ends)
//   close    accept a connection and close it at once
//   active   like accept, and the toplevel says it is activated
// Without "active" the toplevel list never says which toplevel is active. Prints "ready" once
// it listens; runs until killed.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <wayland-server.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "virtual-keyboard-unstable-v1-server.h"
#include "wlr-foreign-toplevel-management-unstable-v1-server.h"

namespace {

struct Fake {
  wl_display* display = nullptr;
  std::string mode_file, record_file;
  std::vector<wl_client*> clients;
  std::string last_mode;
  wl_event_source* tick = nullptr;
};

Fake fake;

std::string mode() {
  std::ifstream in(fake.mode_file);
  std::string word;
  in >> word;
  return word.empty() ? "accept" : word;
}

void record(const std::string& line) {
  std::ofstream out(fake.record_file, std::ios::app);
  out << line << "\n";
}

// ---- the virtual keyboard ----

void vk_keymap(wl_client*, wl_resource* resource, std::uint32_t, std::int32_t fd, std::uint32_t) {
  ::close(fd);
  if (mode() == "refuse") {
    wl_resource_post_error(resource, ZWP_VIRTUAL_KEYBOARD_V1_ERROR_NO_KEYMAP, "keymap refused");
    return;
  }
  record("keymap");
}
void vk_key(wl_client*, wl_resource*, std::uint32_t, std::uint32_t key, std::uint32_t state) {
  record("key " + std::to_string(key) + " " + std::to_string(state));
}
void vk_modifiers(wl_client*, wl_resource*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}
void vk_destroy(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }
const struct zwp_virtual_keyboard_v1_interface VK_IMPL { vk_keymap, vk_key, vk_modifiers, vk_destroy };

void vkm_create(wl_client* client, wl_resource* resource, wl_resource*, std::uint32_t id) {
  wl_resource* keyboard = wl_resource_create(client, &zwp_virtual_keyboard_v1_interface, 1, id);
  wl_resource_set_implementation(keyboard, &VK_IMPL, nullptr, nullptr);
  (void)resource;
}
const struct zwp_virtual_keyboard_manager_v1_interface VKM_IMPL { vkm_create };

void bind_vkm(wl_client* client, void*, std::uint32_t version, std::uint32_t id) {
  wl_resource* r =
      wl_resource_create(client, &zwp_virtual_keyboard_manager_v1_interface, static_cast<int>(version), id);
  wl_resource_set_implementation(r, &VKM_IMPL, nullptr, nullptr);
}

// ---- the seat (no capabilities: nothing to read from it) ----

void seat_get_pointer(wl_client*, wl_resource*, std::uint32_t) {}
void seat_get_keyboard(wl_client*, wl_resource*, std::uint32_t) {}
void seat_get_touch(wl_client*, wl_resource*, std::uint32_t) {}
void seat_release(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }
const struct wl_seat_interface SEAT_IMPL { seat_get_pointer, seat_get_keyboard, seat_get_touch, seat_release };

void bind_seat(wl_client* client, void*, std::uint32_t version, std::uint32_t id) {
  wl_resource* r = wl_resource_create(client, &wl_seat_interface, static_cast<int>(version), id);
  wl_resource_set_implementation(r, &SEAT_IMPL, nullptr, nullptr);
  wl_seat_send_capabilities(r, 0);
}

// ---- the toplevel list ----

void handle_request(wl_client*, wl_resource*) {}
void handle_activate(wl_client*, wl_resource*, wl_resource*) {}
void handle_destroy(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }
void handle_rectangle(wl_client*, wl_resource*, wl_resource*, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {}
void handle_fullscreen(wl_client*, wl_resource*, wl_resource*) {}
const struct zwlr_foreign_toplevel_handle_v1_interface HANDLE_IMPL {
  handle_request, handle_request, handle_request, handle_request, handle_activate, handle_request, handle_rectangle,
      handle_destroy, handle_fullscreen, handle_request
};

void manager_stop(wl_client*, wl_resource*) {}
const struct zwlr_foreign_toplevel_manager_v1_interface MANAGER_IMPL { manager_stop };

void bind_toplevels(wl_client* client, void*, std::uint32_t version, std::uint32_t id) {
  wl_resource* manager =
      wl_resource_create(client, &zwlr_foreign_toplevel_manager_v1_interface, static_cast<int>(version), id);
  wl_resource_set_implementation(manager, &MANAGER_IMPL, nullptr, nullptr);
  wl_resource* handle =
      wl_resource_create(client, &zwlr_foreign_toplevel_handle_v1_interface, wl_resource_get_version(manager), 0);
  wl_resource_set_implementation(handle, &HANDLE_IMPL, nullptr, nullptr);
  zwlr_foreign_toplevel_manager_v1_send_toplevel(manager, handle);
  zwlr_foreign_toplevel_handle_v1_send_app_id(handle, "foot");
  wl_array states;
  wl_array_init(&states);
  if (mode() == "active") {
    auto* state = static_cast<std::uint32_t*>(wl_array_add(&states, sizeof(std::uint32_t)));
    *state = ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED;
  }
  zwlr_foreign_toplevel_handle_v1_send_state(handle, &states);
  wl_array_release(&states);
  zwlr_foreign_toplevel_handle_v1_send_done(handle);
}

// ---- connections ----

void on_client_destroyed(wl_listener* listener, void* data) {
  auto* client = static_cast<wl_client*>(data);
  std::erase(fake.clients, client);
  wl_list_remove(&listener->link);
  delete listener;
}

int on_connection(int listen_fd, std::uint32_t, void*) {
  const int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return 0;
  if (mode() == "close") {
    ::close(fd);
    return 0;
  }
  wl_client* client = wl_client_create(fake.display, fd);
  if (client == nullptr) return 0;
  fake.clients.push_back(client);
  auto* listener = new wl_listener{};
  listener->notify = on_client_destroyed;
  wl_client_add_destroy_listener(client, listener);
  return 0;
}

// A change to "close" ends every connection there is.
int on_tick(void*) {
  const std::string now = mode();
  if (now != fake.last_mode) {
    fake.last_mode = now;
    if (now == "close") {
      const std::vector<wl_client*> all = fake.clients;
      for (wl_client* c : all) wl_client_destroy(c);
    }
  }
  wl_event_source_timer_update(fake.tick, 50);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: fake_compositor SOCKET MODE_FILE RECORD_FILE\n", stderr);
    return 2;
  }
  fake.mode_file = argv[2];
  fake.record_file = argv[3];
  fake.display = wl_display_create();
  wl_global_create(fake.display, &wl_seat_interface, 1, nullptr, bind_seat);
  wl_global_create(fake.display, &zwp_virtual_keyboard_manager_v1_interface, 1, nullptr, bind_vkm);
  wl_global_create(fake.display, &zwlr_foreign_toplevel_manager_v1_interface, 3, nullptr, bind_toplevels);

  const int listen_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, argv[1], sizeof address.sun_path - 1);
  if (::bind(listen_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listen_fd, 16) != 0) {
    std::perror("fake_compositor");
    return 1;
  }
  wl_event_loop* loop = wl_display_get_event_loop(fake.display);
  wl_event_loop_add_fd(loop, listen_fd, WL_EVENT_READABLE, on_connection, nullptr);
  fake.last_mode = mode();
  fake.tick = wl_event_loop_add_timer(loop, on_tick, nullptr);
  wl_event_source_timer_update(fake.tick, 50);
  std::puts("ready");
  std::fflush(stdout);
  wl_display_run(fake.display);
  return 0;
}
