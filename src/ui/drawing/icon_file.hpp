#pragma once

// The program's icon file: the tile glyph at the sizes the Windows shell asks for, packed into one
// ICO file (each entry a PNG, as Windows reads them since Vista).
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

// An ICO file holding the images (each square, 1 to 256 pixels) in order; empty when one is not.
QByteArray ico_file(const std::vector<QImage>& images);

// The images of an ICO file whose entries are PNGs; nothing when the file is not one.
std::vector<QImage> read_ico_file(const QByteArray& file);

}  // namespace quenderlin::ui
