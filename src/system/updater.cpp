#include "system/updater.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "base/product.hpp"
#include "system/download.hpp"
#include "system/http_get.hpp"
#include "system/manifest.hpp"

namespace quenderlin::system {
namespace {

constexpr HttpLimits CHECK_LIMITS{std::chrono::seconds(8), std::chrono::seconds(8)};
// The download itself may take long; it fails only when no byte arrives for this long.
constexpr HttpLimits DOWNLOAD_LIMITS{std::chrono::seconds(30), std::chrono::seconds(30)};
// A manifest is a few hundred bytes; anything beyond this is not one.
constexpr std::size_t MAX_MANIFEST_BYTES = 1024 * 1024;

std::string manifest_address() {
  const char* configured = std::getenv("QUENDERLIN_UPDATE_URL");  // present, even empty, wins
  return configured ? configured : base::UPDATE_MANIFEST_URL;
}

std::filesystem::path path_from_utf8(const std::string& text) { return std::u8string(text.begin(), text.end()); }

std::string utf8_from_path(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

void download_to(const std::string& url, const std::filesystem::path& file) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("could not create " + utf8_from_path(file));
  try {
    http_get(url, DOWNLOAD_LIMITS, [&out](std::string_view piece) {
      out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
      return static_cast<bool>(out);
    });
  } catch (const HttpError& e) {
    throw std::runtime_error(std::string("download failed: ") + (out ? e.what() : "could not write the file"));
  }
  out.close();
  if (!out) throw std::runtime_error("could not write " + utf8_from_path(file));
}

}  // namespace

std::optional<UpdateInfo> UpdateSlot::get() const {
  std::lock_guard lock(update_info_lock_);
  return info_;
}

void UpdateSlot::set(std::optional<UpdateInfo> info) {
  std::lock_guard lock(update_info_lock_);
  info_ = std::move(info);
}

void check_for_update(UpdateSlot& slot) noexcept {
  try {
    const std::string body = http_get_text(manifest_address(), CHECK_LIMITS, MAX_MANIFEST_BYTES);
    std::optional<UpdateInfo> info = read_manifest(body, base::VERSION);
    const std::string line = info ? "  [update] available: " + info->version + "\n" : std::string();
    slot.set(std::move(info));
    if (!line.empty()) std::fputs(line.c_str(), stdout), std::fflush(stdout);
  } catch (...) {
    // A failed check leaves the slot as it was; the next one is a day later.
  }
}

void update_loop(UpdateSlot& slot, const UpdateLoopSteps& steps) {
  for (;;) {
    steps.check(slot);
    steps.sleep(std::chrono::seconds(UPDATE_INTERVAL_S));
  }
}

void update_loop(UpdateSlot& slot) {
  update_loop(slot, UpdateLoopSteps{[](UpdateSlot& s) { check_for_update(s); },
                                    [](std::chrono::seconds pause) { std::this_thread::sleep_for(pause); }});
}

std::string download_and_install_update(const UpdateInfo& info) {
  if (info.sha256.empty()) throw std::runtime_error("the update manifest gives no checksum");
  const std::filesystem::path dir = make_private_download_dir();
  const std::filesystem::path file = dir / path_from_utf8(installer_file_name(info.url));
  try {
    download_to(info.url, file);
    const std::string actual = sha256_file_hex(file);
    if (actual != info.sha256) throw std::runtime_error(checksum_mismatch_message(info.sha256, actual));
    start_installer(file);
  } catch (...) {
    // A refused or unfinished download is never started: it goes with its directory.
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    throw;
  }
  // The started installer cannot be removed while it runs; the next start sweeps it away.
  return utf8_from_path(file);
}

}  // namespace quenderlin::system
