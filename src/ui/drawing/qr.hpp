#pragma once

// The QR code that leads to the phone app's store listing.
#include <QImage>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quenderlin::ui {

inline constexpr int QR_QUIET_ZONE = 2;      // modules on every side
inline constexpr int QR_MODULE_PIXELS = 10;  // before the final resize

// A square symbol: width by width modules, row by row, true for dark.
struct QrModules {
  int width = 0;
  std::vector<bool> dark;
};

// Encodes text at error-correction level M in the smallest version that holds it; nothing when
// no encoder is available or encoding fails.
std::optional<QrModules> encode_qr(const std::string& text);

// The symbol with its quiet zone at QR_MODULE_PIXELS per module, black on white, opaque.
QImage render_qr(const QrModules& modules);

// QR images of APP_URL by pixel size; a failure is remembered like an image.
class QrCache {
 public:
  using Encoder = std::function<std::optional<QrModules>(const std::string&)>;
  explicit QrCache(Encoder encoder = encode_qr);

  // A px by px image of the code, or nothing.
  std::optional<QImage> get_qr(int px);

 private:
  std::optional<QImage> make(int px) const;

  Encoder encoder_;
  std::map<int, std::optional<QImage>> cache_;
};

}  // namespace quenderlin::ui
