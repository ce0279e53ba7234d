/*
 * Tests the order in which FontCache looks for a font and that it remembers the result. Most tests
 * hand it the sources of a FakeDisk, then read the recorded attempts to see which path was tried
 * last. The search runs through the listed directories, then the system lookup, then the built-in
 * font. The last two tests load real fonts.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "ui/drawing/fonts.hpp"

namespace quenderlin::ui {
namespace {

// A font source over an imagined disk: only the listed paths load, every attempt is counted.
struct FakeDisk {
  std::set<std::string> present;
  // Shared pointers, because sources() copies the whole struct into its callbacks: the copies
  // still write to the counters the test reads. The plain members are frozen in that copy, so
  // present and system_file must be set before sources() is called.
  std::shared_ptr<std::vector<std::string>> attempts = std::make_shared<std::vector<std::string>>();
  std::shared_ptr<int> builtin_calls = std::make_shared<int>(0);
  std::optional<std::string> system_file;
  // Stands in for every path that is present, whatever its name or size. It must itself load, or
  // the validity checks fail.
  QRawFont real = QRawFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"), 20);

  FontSources sources() const {
    FontSources s;
    s.directories = {"/a", "/b"};
    s.load_file = [*this](const QString& path, int) {
      attempts->push_back(path.toStdString());
      return present.count(path.toStdString()) ? real : QRawFont();
    };
    s.find_system_file = [*this](std::string_view) { return system_file; };
    s.builtin = [*this](int) {
      ++*builtin_calls;
      return QRawFont();
    };
    return s;
  }
};

std::string last(const FakeDisk& disk) { return disk.attempts->empty() ? "" : disk.attempts->back(); }

// For the first case /a/segoeui.ttf and /b/segoeui.ttf are both tried before any arial.ttf, so the
// better font wins even from the later directory. The search stops at the first file that loads,
// which makes the last attempt the chosen one.
TEST(Fonts, FileOrderOutranksDirectoryOrder) {
  const struct {
    FontWeight weight;
    std::set<std::string> present;
    std::string chosen;
  } cases[] = {
      {FontWeight::regular, {"/a/arial.ttf", "/b/segoeui.ttf"}, "/b/segoeui.ttf"},
      {FontWeight::regular, {"/a/DejaVuSans.ttf", "/b/arial.ttf"}, "/b/arial.ttf"},
      {FontWeight::semibold, {"/a/arialbd.ttf", "/b/segoeuib.ttf"}, "/b/segoeuib.ttf"},
      {FontWeight::bold, {"/a/DejaVuSans-Bold.ttf"}, "/a/DejaVuSans-Bold.ttf"},
  };
  for (const auto& c : cases) {
    FakeDisk disk;
    disk.present = c.present;
    FontCache cache(disk.sources());
    EXPECT_TRUE(cache.font(c.weight, 39).isValid());
    EXPECT_EQ(last(disk), c.chosen);
  }
}

TEST(Fonts, SecondRequestTouchesNoFile) {
  FakeDisk disk;
  disk.present = {"/b/seguisb.ttf"};
  FontCache cache(disk.sources());
  cache.font(FontWeight::semibold, 39);
  const auto after_first = disk.attempts->size();
  EXPECT_EQ(after_first, 2u);  // /a/seguisb.ttf, then /b/seguisb.ttf
  cache.font(FontWeight::semibold, 39);
  EXPECT_EQ(disk.attempts->size(), after_first);
  // The size is part of the cache key, so size 40 has to search again.
  cache.font(FontWeight::semibold, 40);  // another size is another font
  EXPECT_GT(disk.attempts->size(), after_first);
}

TEST(Fonts, FallsBackToTheSystemLookupThenTheBuiltInFontOnce) {
  FakeDisk with_system;
  with_system.system_file = "/elsewhere/DejaVuSans.ttf";
  with_system.present = {"/elsewhere/DejaVuSans.ttf"};
  FontCache cache(with_system.sources());
  EXPECT_TRUE(cache.font(FontWeight::bold, 96).isValid());
  EXPECT_EQ(last(with_system), "/elsewhere/DejaVuSans.ttf");

  FakeDisk bare;
  FontCache empty(bare.sources());
  empty.font(FontWeight::regular, 39);
  const auto attempts = bare.attempts->size();
  // The fake built-in font is invalid, yet the second request must neither ask for it again nor
  // repeat the file search: a failed result is cached as well.
  empty.font(FontWeight::regular, 39);
  EXPECT_EQ(*bare.builtin_calls, 1);  // the built-in font is never retried
  EXPECT_EQ(bare.attempts->size(), attempts);
}

// A system with none of the files (Windows without Segoe UI or Arial, started from a drive where
// the Unix paths lead nowhere): the toolkit's own font stands in, at the size asked for.
TEST(Fonts, LastResortKeepsTheRequestedSize) {
  // Keeps the real loader and the real built-in font; only the directories and the system lookup
  // are replaced, so that both find nothing.
  FontSources sources = default_font_sources();
  sources.directories = {std::filesystem::temp_directory_path().append("quenderlin-no-fonts-here").string()};
  sources.find_system_file = [](std::string_view) { return std::nullopt; };
  FontCache cache(std::move(sources));
  for (const int size : {39, 96}) {
    const QRawFont& f = cache.font(FontWeight::bold, size);
    ASSERT_TRUE(f.isValid());
    EXPECT_DOUBLE_EQ(f.pixelSize(), size);
  }
}

TEST(Fonts, RealFilesLoadOnThisSystem) {
  FontCache cache;
  for (const auto weight : {FontWeight::regular, FontWeight::semibold, FontWeight::bold}) {
    const QRawFont& f = cache.font(weight, 39);
    ASSERT_TRUE(f.isValid());
    EXPECT_DOUBLE_EQ(f.pixelSize(), 39.0);
  }
}

}  // namespace
}  // namespace quenderlin::ui
