#pragma once

// The program's icon file: the tile glyph at the sizes the Windows shell asks for, packed into one
// ICO file (each entry a PNG, as Windows reads them since Vista, or for readers that take only
// bitmaps, such as installer builders, 32-bit bitmaps below 256 px).
#include <QByteArray>
#include <QImage>
#include <array>
#include <vector>

namespace quenderlin::ui {

// 16 px for small icons and lists up to 256 px for the large views, with the steps between that
// the shell uses at 100 % to 200 % display scale.
inline constexpr std::array<int, 8> ICON_SIZES{16, 20, 24, 32, 40, 48, 64, 256};

// The glyph images of the program's icon, one per entry of ICON_SIZES.
std::vector<QImage> program_icon_images();

// How the entries are stored: all as PNG, or as 32-bit bitmaps with a transparency mask except
// the 256 px one, which stays PNG.
enum class IcoEntries { png, bitmaps_below_256 };

// An ICO file holding the images (each square, 1 to 256 pixels) in order; empty when one is not.
QByteArray ico_file(const std::vector<QImage>& images, IcoEntries entries = IcoEntries::png);

// The images of an ICO file whose entries are PNGs or 32-bit bitmaps; nothing when the file is
// not one.
std::vector<QImage> read_ico_file(const QByteArray& file);

}  // namespace quenderlin::ui
