/*
 * Turns an encoded symbol into an image and keeps the results by pixel size. A request for a size
 * is answered from the map; on a miss the text is encoded, drawn at a fixed scale and resized. An
 * empty result is stored too, so a size that failed once is not tried again.
 */
#include "ui/drawing/qr.hpp"
#include "base/product.hpp"

namespace quenderlin::ui {

QImage render_qr(const QrModules& modules) {
  // The quiet zone counts on both sides: a 21-module symbol gives (21 + 4) * 10 = 250 pixels.
  const int side = (modules.width + 2 * QR_QUIET_ZONE) * QR_MODULE_PIXELS;
  QImage image(side, side, QImage::Format_ARGB32);
  image.fill(qRgb(255, 255, 255));
  for (int my = 0; my < modules.width; ++my) {
    for (int mx = 0; mx < modules.width; ++mx) {
      if (!modules.dark[static_cast<std::size_t>(my) * modules.width + mx]) continue;
      const int x0 = (mx + QR_QUIET_ZONE) * QR_MODULE_PIXELS;
      const int y0 = (my + QR_QUIET_ZONE) * QR_MODULE_PIXELS;
      for (int y = y0; y < y0 + QR_MODULE_PIXELS; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = x0; x < x0 + QR_MODULE_PIXELS; ++x) row[x] = qRgb(0, 0, 0);
      }
    }
  }
  return image;
}

QrCache::QrCache(Encoder encoder) : encoder_(std::move(encoder)) {}

std::optional<QImage> QrCache::get_qr(int px) {
  auto found = cache_.find(px);
  if (found == cache_.end()) found = cache_.emplace(px, make(px)).first;
  return found->second;
}

std::optional<QImage> QrCache::make(int px) const {
  if (px <= 0) return std::nullopt;
  try {
    const auto modules = encoder_(base::APP_URL);
    if (!modules || modules->width <= 0) return std::nullopt;
    // Fast transformation does no smoothing, so module edges stay pure black or white.
    QImage scaled = render_qr(*modules).scaled(px, px, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (scaled.isNull()) return std::nullopt;
    return scaled;
  } catch (...) {
    return std::nullopt;  // no QR image: the window shows its text instead
  }
}

}  // namespace quenderlin::ui
