// The system's font search path, through fontconfig where the build has it.
#include <filesystem>

#include "ui/drawing/fonts.hpp"

#ifdef QUENDERLIN_HAS_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace quenderlin::ui {

#ifdef QUENDERLIN_HAS_FONTCONFIG
std::optional<std::string> find_system_font_file(std::string_view file_name) {
  // Each call loads its own configuration and font list, which is slow, and has to release it
  // before returning.
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (config == nullptr) return std::nullopt;
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* wanted = FcObjectSetBuild(FC_FILE, nullptr);
  FcFontSet* fonts = FcFontList(config, pattern, wanted);
  std::optional<std::string> result;
  // Ends at the first match. A null set skips the loop, so the releases below still run.
  for (int i = 0; fonts != nullptr && i < fonts->nfont && !result; ++i) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
    // The string belongs to the pattern, so it is copied before the font set is destroyed.
    const std::string path(reinterpret_cast<const char*>(file));
    // Compares the whole last path component: "DejaVuSans-Bold.ttf" does not match
    // "DejaVuSans.ttf".
    if (std::filesystem::path(path).filename() == file_name) result = path;
  }
  if (fonts != nullptr) FcFontSetDestroy(fonts);
  FcObjectSetDestroy(wanted);
  FcPatternDestroy(pattern);
  FcConfigDestroy(config);
  return result;
}
#else
std::optional<std::string> find_system_font_file(std::string_view) { return std::nullopt; }
#endif

}  // namespace quenderlin::ui
