/*
 * Follows the app address through the QR code and back: encoded to modules, rendered, resized and
 * cached, then read by the external zbarimg program. Pixel checks cover the margin and module
 * size, and counting encoders show when the cache calls its encoder.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "ui/drawing/qr.hpp"
#include "base/product.hpp"

namespace quenderlin::ui {
namespace {

// Passes the image and the result through files in a temporary directory, which is deleted on
// return. Returns an empty string if the command fails, for instance because zbarimg is not
// installed. Trailing line ends are cut off, as they are not part of the code.
std::string decode_with_zbar(const QImage& image) {
  QTemporaryDir dir;
  const QString png = dir.filePath("qr.png"), out = dir.filePath("out.txt");
  EXPECT_TRUE(image.save(png));
  const std::string cmd = "zbarimg --raw -q '" + png.toStdString() + "' > '" + out.toStdString() + "'";
  if (std::system(cmd.c_str()) != 0) return {};
  std::ifstream in(out.toStdString());
  std::stringstream text;
  text << in.rdbuf();
  std::string s = text.str();
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

TEST(Qr, AddressNamesTheStoreListing) {
  EXPECT_STREQ(base::APP_URL, "https://play.google.com/store/apps/details?id=com.quenderlin");
}

TEST(Qr, ImageDecodesToTheAddress) {
  QrCache cache;
  for (const int px : {132, 165, 198}) {
    const auto image = cache.get_qr(px);
    ASSERT_TRUE(image) << px;
    ASSERT_EQ(image->size(), QSize(px, px));
    for (int y = 0; y < px; ++y)
      for (int x = 0; x < px; ++x) {
        // Pure black or white: resizing must leave no grey at the module edges.
        const QRgb p = image->pixel(x, y);
        ASSERT_TRUE(p == qRgba(0, 0, 0, 255) || p == qRgba(255, 255, 255, 255)) << x << "," << y;
      }
    EXPECT_EQ(decode_with_zbar(*image), base::APP_URL) << px;
  }
}

TEST(Qr, RenderHasQuietZoneAndTenPixelModules) {
  const auto modules = encode_qr(base::APP_URL);
  ASSERT_TRUE(modules);
  const QImage img = render_qr(*modules);
  // Two modules of margin on each side, ten pixels per module: a width of 33 would give 370
  // pixels.
  EXPECT_EQ(img.width(), (modules->width + 4) * 10);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(img.pixel(i, i), qRgba(255, 255, 255, 255));  // quiet zone
  EXPECT_EQ(img.pixel(20, 20), qRgba(0, 0, 0, 255));                                   // the finder pattern's corner
  EXPECT_EQ(img.pixel(29, 29), qRgba(0, 0, 0, 255));
}

TEST(Qr, CacheEncodesOncePerSizeAndRemembersFailure) {
  int calls = 0;
  QrCache working([&calls](const std::string& text) {
    ++calls;
    return encode_qr(text);
  });
  const auto first = working.get_qr(132);
  const auto again = working.get_qr(132);
  ASSERT_TRUE(first && again);
  // Equal cache keys mean that both images share the same data, not just equal pixels.
  EXPECT_EQ(first->cacheKey(), again->cacheKey());
  EXPECT_EQ(calls, 1);
  working.get_qr(165);
  EXPECT_EQ(calls, 2);

  int failures = 0;
  QrCache broken([&failures](const std::string&) -> std::optional<QrModules> {
    ++failures;
    // The exception must not leave get_qr: it becomes an empty result, and the second call gets
    // that without trying the encoder again.
    throw std::runtime_error("no encoder");
  });
  EXPECT_FALSE(broken.get_qr(132));
  EXPECT_FALSE(broken.get_qr(132));
  EXPECT_EQ(failures, 1);
}

}  // namespace
}  // namespace quenderlin::ui
