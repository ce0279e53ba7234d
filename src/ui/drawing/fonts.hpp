#pragma once

// Card fonts: TrueType files tried in a fixed order, then the system's font lookup, then the
// toolkit's default font at the same size. Each (weight, size) is resolved once and kept.
#include <QFont>
#include <QRawFont>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quenderlin::ui {

enum class FontWeight { regular, semibold, bold };

// The candidate file names of a weight, best first.
const std::vector<std::string>& font_candidates(FontWeight weight);

// The directories searched (top level only), in order.
const std::vector<std::string>& font_directories();

// Where fonts come from; tests replace these to count and steer file access.
struct FontSources {
  std::vector<std::string> directories = font_directories();
  // Loads a font file at a pixel size; an invalid font when the file cannot be loaded.
  std::function<QRawFont(const QString& path, int pixel_size)> load_file;
  // Resolves a bare file name through the system's font search path.
  std::function<std::optional<std::string>(std::string_view file_name)> find_system_file;
  // The toolkit's default font at a pixel size: the last resort, so that text keeps its size
  // even where no font file can be found.
  std::function<QRawFont(int pixel_size)> builtin;
};

FontSources default_font_sources();

// The hinting that font files are loaded with (platform/font_hinting_<platform>.cpp).
QFont::HintingPreference font_file_hinting();

// Resolves a bare font file name with fontconfig; nothing without it or when no file matches.
std::optional<std::string> find_system_font_file(std::string_view file_name);

class FontCache {
 public:
  explicit FontCache(FontSources sources = default_font_sources());

  // The font of this weight at this size in pixels; the first lookup decides for good.
  const QRawFont& font(FontWeight weight, int size);

 private:
  QRawFont resolve(FontWeight weight, int size) const;

  FontSources sources_;
  std::map<std::pair<FontWeight, int>, QRawFont> cache_;
};

}  // namespace quenderlin::ui
