#include <gtest/gtest.h>

#include <QFile>
#include <filesystem>

#include "ui/drawing/glyph.hpp"
#include "ui/drawing/icon_file.hpp"

namespace quenderlin::ui {
namespace {

bool same_pixels(const QImage& a, const QImage& b) {
  return a.size() == b.size() && a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32);
}

TEST(IconFile, EntriesRoundTripWith256WrittenAsZero) {
  const std::vector<QImage> images{make_mic(16), make_mic(48, false), make_mic(256)};
  const QByteArray ico = ico_file(images);
  ASSERT_FALSE(ico.isEmpty());
  EXPECT_EQ(static_cast<unsigned char>(ico[6]), 16u);      // first entry's width
  EXPECT_EQ(static_cast<unsigned char>(ico[6 + 32]), 0u);  // the third, 256 px
  const std::vector<QImage> back = read_ico_file(ico);
  ASSERT_EQ(back.size(), images.size());
  for (std::size_t i = 0; i < images.size(); ++i) EXPECT_TRUE(same_pixels(back[i], images[i])) << i;

  EXPECT_TRUE(ico_file({QImage(16, 8, QImage::Format_ARGB32)}).isEmpty());     // not square
  EXPECT_TRUE(ico_file({QImage(512, 512, QImage::Format_ARGB32)}).isEmpty());  // too large
  EXPECT_TRUE(read_ico_file(ico.left(40)).empty());                            // cut short
}

TEST(IconFile, BitmapEntriesBelow256KeepEveryPixelAndTheirMask) {
  const std::vector<QImage> images{make_mic(16), make_mic(20, false), make_mic(256)};
  const QByteArray ico = ico_file(images, IcoEntries::bitmaps_below_256);
  ASSERT_FALSE(ico.isEmpty());
  const auto offset_of = [&](int entry) {
    const auto at = 6 + 16 * entry + 12;
    return static_cast<std::uint8_t>(ico[at]) | static_cast<std::uint8_t>(ico[at + 1]) << 8 |
           static_cast<std::uint8_t>(ico[at + 2]) << 16;
  };
  EXPECT_EQ(ico.mid(offset_of(0), 4), QByteArray("\x28\0\0\0", 4));  // a 40-byte bitmap header
  EXPECT_EQ(ico.mid(offset_of(2), 4), QByteArray("\x89PNG"));        // 256 px stays PNG
  const std::vector<QImage> back = read_ico_file(ico);
  ASSERT_EQ(back.size(), images.size());
  for (std::size_t i = 0; i < images.size(); ++i) EXPECT_TRUE(same_pixels(back[i], images[i])) << i;

  // The 20 px glyph without a tile has transparent corners: the mask (rows of 32 bits, bottom
  // row first, after the colour rows) marks them, and only transparent pixels.
  const QImage argb = images[1].convertToFormat(QImage::Format_ARGB32);
  const int mask = offset_of(1) + 40 + 20 * 20 * 4;
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 20; ++x) {
      const bool masked = (static_cast<std::uint8_t>(ico[mask + (19 - y) * 4 + x / 8]) & (0x80 >> (x % 8))) != 0;
      EXPECT_EQ(masked, qAlpha(argb.pixel(x, y)) == 0) << x << "," << y;
    }
  }
}

// The file that the Windows resources embed is the glyph of today: regenerate it with
// build/tools/icon/make-icon when the glyph changes.
TEST(IconFile, CommittedIconIsTheGlyph) {
  const auto path = std::filesystem::path(QUENDERLIN_SOURCE_DIR) / "src/app/resources/quenderlin.ico";
  QFile file(QString::fromStdString(path.string()));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path;
  const std::vector<QImage> committed = read_ico_file(file.readAll());
  const std::vector<QImage> wanted = program_icon_images();
  ASSERT_EQ(committed.size(), wanted.size());
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    EXPECT_EQ(committed[i].width(), ICON_SIZES[i]);
    EXPECT_TRUE(same_pixels(committed[i], wanted[i])) << ICON_SIZES[i] << " px";
  }
}

}  // namespace
}  // namespace quenderlin::ui
