// The Wayland clipboard on data control (wlroots compositors): reading the selection's formats
// from their owner, and owning the selection ourselves while we serve its data.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "input/typing_context.hpp"
#include "input/wayland_connection_wayland.hpp"

namespace quenderlin::input::wayland {
namespace {

// The longest wait for one format of the clipboard from its owner.
constexpr std::chrono::milliseconds CLIPBOARD_READ_TIMEOUT{1000};

// Offered as one more format beside the text by write_text, but not added by restore.
constexpr const char* NOT_FOR_HISTORY = "x-kde-passwordManagerHint";

// What we offer when we put text on the clipboard, and the order in which we read text.
const std::vector<std::string> TEXT_TYPES{"text/plain;charset=utf-8", "text/plain", "UTF8_STRING", "TEXT", "STRING"};

// Writes to a pipe whose reader may be gone, without the SIGPIPE that would end the process.
ssize_t write_quietly(int fd, const char* data, std::size_t size) {
  sigset_t pipe_only, old;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  // Blocking affects this thread alone. A SIGPIPE raised by the write stays pending and is taken
  // off below with a zero timeout, because restoring the old mask would otherwise deliver it.
  pthread_sigmask(SIG_BLOCK, &pipe_only, &old);
  const ssize_t n = ::write(fd, data, size);
  if (n < 0 && errno == EPIPE) {
    const timespec none{0, 0};
    while (sigtimedwait(&pipe_only, nullptr, &none) > 0) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return n;
}

// ---- event handlers (run inside wl_display_dispatch_pending, with the connection's mutex held) --

void on_offer_type(void* data, zwlr_data_control_offer_v1* offer, const char* type) {
  auto* s = static_cast<Session*>(data);
  // The compositor sends one such event per format, after the offer was announced and before it
  // becomes the selection, so the offer is looked up among the announced ones.
  for (Offer& o : s->announced) {
    if (o.proxy == offer) o.types.emplace_back(type);
  }
}
const zwlr_data_control_offer_v1_listener OFFER_LISTENER{on_offer_type};

void on_data_offer(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
  auto* s = static_cast<Session*>(data);
  s->announced.push_back(Offer{offer, {}});
  // The listener must be attached here, in the handler itself, because the events naming the
  // offer's formats come right behind this one.
  zwlr_data_control_offer_v1_add_listener(offer, &OFFER_LISTENER, s);
}

void on_selection(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
  auto* s = static_cast<Session*>(data);
  // The previous offer is ours to destroy once a new selection arrives. Code that kept its proxy
  // across a dispatch must therefore compare it with the current selection before using it.
  if (s->selection) zwlr_data_control_offer_v1_destroy(s->selection->proxy);
  s->selection.reset();
  const auto found =
      std::find_if(s->announced.begin(), s->announced.end(), [&](const Offer& o) { return o.proxy == offer; });
  // A null offer means the clipboard is empty; it matches nothing announced and the selection
  // stays unset.
  if (found != s->announced.end()) {
    s->selection = std::move(*found);
    s->announced.erase(found);
  }
}

void on_finished(void* data, zwlr_data_control_device_v1* device) {
  auto* s = static_cast<Session*>(data);
  zwlr_data_control_device_v1_destroy(device);
  // The session itself stays usable for the keyboard; clipboard calls see the null device in
  // live() and fail.
  s->device = nullptr;
}

// Ignored, but the listener needs a handler in this place for libwayland to call.
void on_primary_selection(void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1*) {}
const zwlr_data_control_device_v1_listener DEVICE_LISTENER{on_data_offer, on_selection, on_finished,
                                                           on_primary_selection};

// Somebody pastes from us: the compositor passes the write end of a pipe, which we now own. The
// data is queued rather than written here, and an unknown format just closes the pipe, so the
// reader sees an empty result.
void on_send(void* data, zwlr_data_control_source_v1*, const char* type, std::int32_t fd) {
  auto* s = static_cast<Session*>(data);
  if (s->served) {
    for (const auto& [format, bytes] : *s->served) {
      if (format != type) continue;
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
      // This shared pointer points at one format's bytes but keeps the whole list alive, so a
      // transfer can finish after the clipboard content has been replaced.
      s->writes.push_back(PendingWrite{fd, std::shared_ptr<const std::string>(s->served, &bytes)});
      // The event thread may be polling a list of descriptors without this pipe; waking it makes
      // it build a new one.
      s->connection->wake();
      return;
    }
  }
  ::close(fd);
}

void on_cancelled(void* data, zwlr_data_control_source_v1* source) {
  auto* s = static_cast<Session*>(data);
  zwlr_data_control_source_v1_destroy(source);
  // The event may concern a source that has already been replaced, and then the data now being
  // served must stay.
  if (s->source == source) {
    s->source = nullptr;
    s->served.reset();
  }
}
const zwlr_data_control_source_v1_listener SOURCE_LISTENER{on_send, on_cancelled};

// Targets with which X11 clients manage a selection; they carry no clipboard content worth saving.
bool is_selection_bookkeeping(const std::string& type) {
  return type == "TARGETS" || type == "MULTIPLE" || type == "TIMESTAMP" || type == "SAVE_TARGETS";
}

std::optional<std::string> text_type(const std::vector<std::string>& offered) {
  // Our order of preference decides, not the owner's: an offer of "STRING" and "text/plain" is
  // read as "text/plain".
  for (const std::string& type : TEXT_TYPES) {
    if (std::find(offered.begin(), offered.end(), type) != offered.end()) return type;
  }
  return std::nullopt;
}

// ---- the clipboard -----------------------------------------------------------------------------

class DataControlClipboard : public Clipboard {
 public:
  explicit DataControlClipboard(std::shared_ptr<Connection> connection) : connection_(std::move(connection)) {}

  std::optional<std::string> read_text() override {
    std::lock_guard lock(connection_->mutex());
    Session& s = live();
    // Applies selection events that are still on their way, so that the newest clipboard is read.
    // No selection, or one without text, gives an empty string.
    connection_->roundtrip(s);
    if (!s.selection) return std::string();
    const std::optional<std::string> type = text_type(s.selection->types);
    if (!type) return std::string();
    return receive(s, s.selection->proxy, *type);
  }

  // A phrase goes with the hint that clipboard managers which keep a history honour (they skip
  // it as they skip a password manager's copies).
  void write_text(const std::string& text) override {
    Formats formats;
    for (const std::string& type : TEXT_TYPES) formats.emplace_back(type, text);
    formats.emplace_back(NOT_FOR_HISTORY, "secret");
    offer(std::move(formats));
  }

  std::optional<ClipboardContent> save() override {
    std::lock_guard lock(connection_->mutex());
    Session& s = live();
    connection_->roundtrip(s);
    ClipboardContent content;
    if (!s.selection) return content;
    // Copied because receive dispatches events, which may replace or clear s.selection during the
    // loop below.
    const Offer offer = *s.selection;  // the proxy stays ours until the next selection event
    std::vector<std::string> types;
    for (const std::string& type : offer.types) {
      if (is_selection_bookkeeping(type) || std::find(types.begin(), types.end(), type) != types.end()) continue;
      types.push_back(type);
    }
    for (const std::string& type : types) {
      // A selection event handled during an earlier receive has destroyed this proxy, so it is
      // checked before each use.
      if (!s.selection || s.selection->proxy != offer.proxy) fail("the clipboard changed while it was saved");
      content.formats.emplace_back(type, receive(s, offer.proxy, type));
    }
    // Picks the text by the same preference as read_text, from bytes already received.
    if (const std::optional<std::string> type = text_type(types)) {
      for (const auto& [format, bytes] : content.formats) {
        if (format == *type) content.text = bytes;
      }
    }
    return content;
  }

  void restore(const ClipboardContent& content) override {
    // Content without formats is offered as its text under the text types; what save returns for
    // an empty clipboard therefore comes back as empty text.
    if (content.formats.empty()) {
      Formats formats;
      for (const std::string& type : TEXT_TYPES) formats.emplace_back(type, content.text);
      offer(std::move(formats));
    } else {
      offer(content.formats);
    }
  }

 private:
  // To be called with the connection's mutex held, since it may replace the session; the reference
  // holds only as long as the lock.
  Session& live() {
    Session& s = connection_->live();
    if (s.device == nullptr) fail("the compositor offers no data control");
    return s;
  }

  void offer(Formats formats) {
    std::lock_guard lock(connection_->mutex());
    Session& s = live();
    zwlr_data_control_source_v1* source = zwlr_data_control_manager_v1_create_data_source(s.data_control);
    zwlr_data_control_source_v1_add_listener(source, &SOURCE_LISTENER, &s);
    // The formats must be announced before set_selection, as the protocol does not allow adding to
    // a source in use.
    for (const auto& [type, bytes] : formats) zwlr_data_control_source_v1_offer(source, type.c_str());
    zwlr_data_control_device_v1_set_selection(s.device, source);
    // The old source goes after the new one has taken the selection, so the clipboard is not empty
    // in between.
    if (s.source != nullptr) zwlr_data_control_source_v1_destroy(s.source);
    s.source = source;
    // Set before the round trip, during which the compositor may already ask on_send for this
    // data.
    s.served = std::make_shared<const Formats>(std::move(formats));
    connection_->roundtrip(s);
  }

  // One format of an offer, read through the compositor from its owner (which may be us).
  std::string receive(Session& s, zwlr_data_control_offer_v1* offer, const std::string& type) {
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) fail("no pipe for the clipboard");
    ::fcntl(pipe_fds[0], F_SETFL, O_NONBLOCK);  // only our end: the owner may write as it likes
    // The request carries its own duplicate of the descriptor, so ours can be closed at once. It
    // has to be: while we held a write end, the read below would never reach the end of the data.
    zwlr_data_control_offer_v1_receive(offer, type.c_str(), pipe_fds[1]);
    ::close(pipe_fds[1]);
    std::string bytes;
    // One deadline covers the whole format, however many chunks it arrives in.
    const auto deadline = Clock::now() + CLIPBOARD_READ_TIMEOUT;
    try {
      for (;;) {
        if (Clock::now() >= deadline) throw InputError("ClipboardError", "the clipboard's owner did not answer");
        // Pumping instead of just polling the pipe sends the request and also feeds our own
        // pending writes. When we own the selection ourselves, this loop is both reader and
        // writer, as the event thread cannot get the mutex.
        if (!connection_->pump(s, Connection::remaining_ms(deadline), pipe_fds[0])) continue;
        char buffer[65536];
        const ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
        // Zero bytes means that the writers have closed the pipe: the format is complete.
        if (n == 0) break;
        if (n > 0) bytes.append(buffer, static_cast<std::size_t>(n));
        if (n < 0 && errno != EAGAIN && errno != EINTR) throw InputError("ClipboardError", "the clipboard read failed");
      }
    } catch (...) {
      ::close(pipe_fds[0]);
      throw;
    }
    ::close(pipe_fds[0]);
    return bytes;
  }

  std::shared_ptr<Connection> connection_;
};

}  // namespace

const zwlr_data_control_device_v1_listener& data_control_device_listener() { return DEVICE_LISTENER; }

// Called from pump with the mutex held. Writes as much of each transfer as its pipe takes and
// closes those that are through, which tells the reader that the data has ended.
void feed_clipboard_writes(Session& s) {
  for (auto it = s.writes.begin(); it != s.writes.end();) {
    PendingWrite& w = *it;
    bool finished = false;
    // Empty data skips the loop and is closed at once. If a pipe takes 65536 of 150000 bytes, done
    // becomes 65536 and the next call continues from there.
    while (w.done < w.data->size()) {
      const ssize_t n = write_quietly(w.fd, w.data->data() + w.done, w.data->size() - w.done);
      if (n > 0) {
        w.done += static_cast<std::size_t>(n);
      } else {
        // A full pipe or an interrupted write keeps the transfer queued for a later pump.
        finished = !(n < 0 && (errno == EAGAIN || errno == EINTR));
        break;
      }
    }
    if (finished || w.done >= w.data->size()) {
      ::close(w.fd);
      it = s.writes.erase(it);
    } else {
      ++it;
    }
  }
}

std::shared_ptr<Clipboard> make_clipboard(std::shared_ptr<Connection> connection) {
  return std::make_shared<DataControlClipboard>(std::move(connection));
}

}  // namespace quenderlin::input::wayland
