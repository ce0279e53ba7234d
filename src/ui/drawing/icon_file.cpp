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

std::uint32_t get(const QByteArray& in, qsizetype at, int bytes) {
  std::uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | static_cast<std::uint8_t>(in[at + i]);
  return value;
}

}  // namespace

std::vector<QImage> program_icon_images() {
  std::vector<QImage> images;
  for (const int size : ICON_SIZES) images.push_back(make_mic(size));
  return images;
}

QByteArray ico_file(const std::vector<QImage>& images) {
  std::vector<QByteArray> pngs;
  for (const QImage& image : images) {
    if (image.isNull() || image.width() != image.height() || image.width() > 256) return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.convertToFormat(QImage::Format_ARGB32).save(&buffer, "PNG")) return {};
    pngs.push_back(png);
  }
  QByteArray out;
  put16(out, 0);  // reserved
  put16(out, 1);  // an icon, not a cursor
  put16(out, static_cast<unsigned>(images.size()));
  auto offset = static_cast<std::uint32_t>(HEADER_BYTES + ENTRY_BYTES * images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    const int side = images[i].width();
    out.append(static_cast<char>(side == 256 ? 0 : side));  // 0 stands for 256
    out.append(static_cast<char>(side == 256 ? 0 : side));
    out.append('\0');  // no palette
    out.append('\0');  // reserved
    put16(out, 1);     // colour planes
    put16(out, 32);    // bits per pixel
    put32(out, static_cast<std::uint32_t>(pngs[i].size()));
    put32(out, offset);
    offset += static_cast<std::uint32_t>(pngs[i].size());
  }
  for (const QByteArray& png : pngs) out.append(png);
  return out;
}

std::vector<QImage> read_ico_file(const QByteArray& file) {
  if (file.size() < HEADER_BYTES || get(file, 0, 2) != 0 || get(file, 2, 2) != 1) return {};
  const std::uint32_t count = get(file, 4, 2);
  if (file.size() < HEADER_BYTES + ENTRY_BYTES * static_cast<qsizetype>(count)) return {};
  std::vector<QImage> images;
  for (std::uint32_t i = 0; i < count; ++i) {
    const qsizetype entry = HEADER_BYTES + ENTRY_BYTES * static_cast<qsizetype>(i);
    const std::uint32_t size = get(file, entry + 8, 4);
    const std::uint32_t offset = get(file, entry + 12, 4);
    if (offset > static_cast<std::uint32_t>(file.size()) || size > file.size() - offset) return {};
    QImage image = QImage::fromData(file.mid(offset, size), "PNG");
    if (image.isNull()) return {};
    images.push_back(image);
  }
  return images;
}

}  // namespace quenderlin::ui
