/*
 * Packs square images into an ICO file and reads such files back. Writing encodes every image
 * first, because the directory in front needs each entry's length and offset, then emits header,
 * directory and data in that order. Reading checks each range against the file size before using
 * it and tells PNG entries from bitmaps by their first bytes. Both directions are all or nothing:
 * one unusable image gives an empty result.
 */
#include "ui/drawing/icon_file.hpp"

#include <QBuffer>
#include <cstdint>

#include "ui/drawing/glyph.hpp"

namespace quenderlin::ui {
namespace {

// ICO is little-endian throughout: a 6-byte header, one 16-byte entry per image, then the images.
constexpr int HEADER_BYTES = 6;
constexpr int ENTRY_BYTES = 16;

void put16(QByteArray& out, unsigned value) {
  out.append(static_cast<char>(value & 0xFF));
  out.append(static_cast<char>((value >> 8) & 0xFF));
}

void put32(QByteArray& out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

// Starts at the highest byte and shifts down to the lowest, so the bytes 00 01 read as 256. The
// caller must have checked that the range lies inside the array.
std::uint32_t get(const QByteArray& in, qsizetype at, int bytes) {
  std::uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | static_cast<std::uint8_t>(in[at + i]);
  return value;
}

// A 32-bit DIB as an icon stores it: the header counts the colour rows and the mask rows, the
// rows run bottom-up, and a 1-bit mask (rows padded to 32 bits) marks the transparent pixels.
constexpr int BITMAP_HEADER_BYTES = 40;

// One bit per pixel, rounded up to whole 32-bit words: 4 bytes for a width of 20, 8 for 40.
int mask_row_bytes(int width) { return ((width + 31) / 32) * 4; }

QByteArray bitmap_entry(const QImage& argb) {
  const int w = argb.width(), h = argb.height();
  const int mask_row = mask_row_bytes(w);
  QByteArray out;
  put32(out, BITMAP_HEADER_BYTES);
  put32(out, static_cast<std::uint32_t>(w));
  // Colour and mask rows are counted together, so a 16 px image states 32. read_bitmap_entry
  // halves the value again.
  put32(out, static_cast<std::uint32_t>(2 * h));
  put16(out, 1);   // colour planes
  put16(out, 32);  // bits per pixel
  put32(out, 0);   // not compressed
  // Size of the data after the header: for 16 px, 1024 colour bytes plus 64 mask bytes, 1088.
  put32(out, static_cast<std::uint32_t>(w * h * 4 + mask_row * h));
  for (int i = 0; i < 4; ++i) put32(out, 0);  // resolution and palette: none
  for (int y = h - 1; y >= 0; --y) {
    const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      // Bytes go out as blue, green, red, alpha, the order read_bitmap_entry expects.
      out.append(static_cast<char>(qBlue(row[x])));
      out.append(static_cast<char>(qGreen(row[x])));
      out.append(static_cast<char>(qRed(row[x])));
      out.append(static_cast<char>(qAlpha(row[x])));
    }
  }
  for (int y = h - 1; y >= 0; --y) {
    const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    QByteArray bits(mask_row, '\0');
    for (int x = 0; x < w; ++x) {
      // The leftmost pixel sits in the highest bit: x = 10 sets 0x20 in byte 1. Partly transparent
      // pixels are not marked; their alpha is in the colour rows.
      if (qAlpha(row[x]) == 0) bits[x / 8] = static_cast<char>(bits[x / 8] | (0x80 >> (x % 8)));
    }
    out.append(bits);
  }
  return out;
}

// The colour rows of a 32-bit bitmap entry; a null image when it is not one.
QImage read_bitmap_entry(const QByteArray& entry) {
  // The length is tested first because the reads after it need the whole header.
  if (entry.size() < BITMAP_HEADER_BYTES || get(entry, 0, 4) != BITMAP_HEADER_BYTES || get(entry, 14, 2) != 32 ||
      get(entry, 16, 4) != 0) {
    return {};
  }
  const auto w = static_cast<int>(get(entry, 4, 4));
  const auto h = static_cast<int>(get(entry, 8, 4) / 2);
  // Limits the side before it is multiplied or allocated; a width too large for int turns negative
  // and fails here too. Only the colour rows must be present, as the mask is not read.
  if (w < 1 || w > 256 || h != w || entry.size() < BITMAP_HEADER_BYTES + static_cast<qsizetype>(w) * h * 4) return {};
  QImage image(w, h, QImage::Format_ARGB32);
  for (int y = 0; y < h; ++y) {
    // The first stored row is the bottom one of the image.
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(h - 1 - y));
    for (int x = 0; x < w; ++x) {
      const qsizetype at = BITMAP_HEADER_BYTES + (static_cast<qsizetype>(y) * w + x) * 4;
      row[x] = qRgba(static_cast<std::uint8_t>(entry[at + 2]), static_cast<std::uint8_t>(entry[at + 1]),
                     static_cast<std::uint8_t>(entry[at]), static_cast<std::uint8_t>(entry[at + 3]));
    }
  }
  return image;
}

QByteArray png_entry(const QImage& argb) {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!argb.save(&buffer, "PNG")) return {};
  return png;
}

}  // namespace

std::vector<QImage> program_icon_images() {
  std::vector<QImage> images;
  for (const int size : ICON_SIZES) images.push_back(make_mic(size));
  return images;
}

QByteArray ico_file(const std::vector<QImage>& images, IcoEntries entries) {
  std::vector<QByteArray> encoded;
  for (const QImage& image : images) {
    // A side has one byte in the directory, with 0 used for 256, so larger images cannot be
    // described.
    if (image.isNull() || image.width() != image.height() || image.width() > 256) return {};
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    const bool bitmap = entries == IcoEntries::bitmaps_below_256 && image.width() < 256;
    QByteArray entry = bitmap ? bitmap_entry(argb) : png_entry(argb);
    if (entry.isEmpty()) return {};
    encoded.push_back(std::move(entry));
  }
  QByteArray out;
  put16(out, 0);  // reserved
  put16(out, 1);  // an icon, not a cursor
  put16(out, static_cast<unsigned>(images.size()));
  // Offsets count from the start of the file. With eight images the first one begins at 6 + 8 * 16
  // = 134.
  auto offset = static_cast<std::uint32_t>(HEADER_BYTES + ENTRY_BYTES * images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    const int side = images[i].width();
    out.append(static_cast<char>(side == 256 ? 0 : side));  // 0 stands for 256
    out.append(static_cast<char>(side == 256 ? 0 : side));
    out.append('\0');  // no palette
    out.append('\0');  // reserved
    put16(out, 1);     // colour planes
    put16(out, 32);    // bits per pixel
    put32(out, static_cast<std::uint32_t>(encoded[i].size()));
    put32(out, offset);
    offset += static_cast<std::uint32_t>(encoded[i].size());
  }
  for (const QByteArray& entry : encoded) out.append(entry);
  return out;
}

std::vector<QImage> read_ico_file(const QByteArray& file) {
  if (file.size() < HEADER_BYTES || get(file, 0, 2) != 0 || get(file, 2, 2) != 1) return {};
  const std::uint32_t count = get(file, 4, 2);
  // The whole directory must fit before any entry in it is read.
  if (file.size() < HEADER_BYTES + ENTRY_BYTES * static_cast<qsizetype>(count)) return {};
  std::vector<QImage> images;
  for (std::uint32_t i = 0; i < count; ++i) {
    // Within an entry the length is at byte 8 and the offset at byte 12, where ico_file puts them.
    const qsizetype entry = HEADER_BYTES + ENTRY_BYTES * static_cast<qsizetype>(i);
    const std::uint32_t size = get(file, entry + 8, 4);
    const std::uint32_t offset = get(file, entry + 12, 4);
    // Testing the offset first keeps the subtraction from going below zero.
    if (offset > static_cast<std::uint32_t>(file.size()) || size > file.size() - offset) return {};
    const QByteArray entry_bytes = file.mid(offset, size);
    QImage image =
        entry_bytes.startsWith("\x89PNG") ? QImage::fromData(entry_bytes, "PNG") : read_bitmap_entry(entry_bytes);
    if (image.isNull()) return {};
    images.push_back(image);
  }
  return images;
}

}  // namespace quenderlin::ui
