/*
 * Finds a usable font for a weight and pixel size and keeps it. A lookup goes through the cache
 * first; on a miss the candidate files are tried in the listed directories, then one file through
 * the system lookup, then the toolkit's default font. File access runs through the replaceable
 * functions in FontSources, so the search order here is independent of the platform.
 */
#include "ui/drawing/fonts.hpp"

#include <QFont>
#include <filesystem>

namespace quenderlin::ui {

const std::vector<std::string>& font_candidates(FontWeight weight) {
  static const std::vector<std::string> regular{"segoeui.ttf", "arial.ttf", "DejaVuSans.ttf"};
  static const std::vector<std::string> semibold{"seguisb.ttf", "segoeuib.ttf", "arialbd.ttf", "DejaVuSans-Bold.ttf"};
  static const std::vector<std::string> bold{"segoeuib.ttf", "arialbd.ttf", "DejaVuSans-Bold.ttf"};
  switch (weight) {
    case FontWeight::semibold:
      return semibold;
    case FontWeight::bold:
      return bold;
    case FontWeight::regular:
      break;
  }
  return regular;
}

const std::vector<std::string>& font_directories() {
  static const std::vector<std::string> dirs{"C:\\Windows\\Fonts", "/Library/Fonts", "/usr/share/fonts/truetype/dejavu",
                                             "/usr/share/fonts"};
  return dirs;
}

FontSources default_font_sources() {
  FontSources sources;
  sources.load_file = [](const QString& path, int pixel_size) {
    // A missing file is the normal case while searching, so it is answered with an invalid font
    // before Qt is asked to load it.
    if (!std::filesystem::is_regular_file(std::filesystem::path(path.toStdString()))) return QRawFont();
    return QRawFont(path, pixel_size, font_file_hinting());
  };
  sources.find_system_file = find_system_font_file;
  sources.builtin = [](int pixel_size) {
    QFont font;
    font.setPixelSize(pixel_size);
    QRawFont raw = QRawFont::fromFont(font);
    // The font engine may hand back the face at another size (a bitmap face, a clamped size).
    if (raw.isValid() && raw.pixelSize() != pixel_size) raw.setPixelSize(pixel_size);
    return raw;
  };
  return sources;
}

FontCache::FontCache(FontSources sources) : sources_(std::move(sources)) {}

const QRawFont& FontCache::font(FontWeight weight, int size) {
  const auto key = std::make_pair(weight, size);
  auto found = cache_.find(key);
  // Whatever resolve returns is stored, the fallback included, so a font installed later is not
  // picked up by this cache. Map entries do not move on insertion, so references handed out
  // earlier stay valid.
  if (found == cache_.end()) found = cache_.emplace(key, resolve(weight, size)).first;
  return found->second;
}

QRawFont FontCache::resolve(FontWeight weight, int size) const {
  // The file name outranks the directory: segoeui.ttf in the last directory wins over arial.ttf in
  // the first.
  for (const std::string& file : font_candidates(weight)) {
    for (const std::string& dir : sources_.directories) {
      const auto path = std::filesystem::path(dir) / file;
      QRawFont loaded = sources_.load_file(QString::fromStdString(path.string()), size);
      if (loaded.isValid()) return loaded;
    }
  }
  // The same file is asked for whatever the weight.
  if (const auto system_file = sources_.find_system_file("DejaVuSans.ttf")) {
    QRawFont loaded = sources_.load_file(QString::fromStdString(*system_file), size);
    if (loaded.isValid()) return loaded;
  }
  return sources_.builtin(size);
}

}  // namespace quenderlin::ui
