// Renders the application icon from the microphone glyph, at build time:
//   render_icons OUT_DIR
// writes OUT_DIR/hicolor/<n>x<n>/apps/<name>.png for the freedesktop icon theme and
// OUT_DIR/quenderlin.ico (small sizes as 32-bit bitmaps, 256 as PNG) for the Windows installer.
#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <array>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "ui/drawing/glyph.hpp"

namespace {

constexpr const char* ICON_NAME = "com.quenderlin.server";
constexpr std::array THEME_SIZES{16, 22, 24, 32, 48, 64, 128, 256, 512};
constexpr std::array ICO_SIZES{16, 20, 24, 32, 40, 48, 64, 256};

QImage icon(int size) { return quenderlin::ui::make_mic(size).convertToFormat(QImage::Format_ARGB32); }

void save_png(const QImage& image, const QString& path) {
  if (!QDir().mkpath(QFileInfo(path).path()) || !image.save(path, "PNG")) {
    throw std::runtime_error("cannot write " + path.toStdString());
  }
}

void put16(QByteArray& out, std::uint16_t v) {
  out.append(static_cast<char>(v & 0xFF));
  out.append(static_cast<char>(v >> 8));
}

void put32(QByteArray& out, std::uint32_t v) {
  put16(out, static_cast<std::uint16_t>(v & 0xFFFF));
  put16(out, static_cast<std::uint16_t>(v >> 16));
}

// A 32-bit DIB as an icon stores it: the header counts the colour rows and the mask rows, the
// rows run bottom-up, and a 1-bit mask (rows padded to 32 bits) marks the transparent pixels.
QByteArray icon_bitmap(const QImage& image) {
  const int w = image.width(), h = image.height();
  const int mask_row = ((w + 31) / 32) * 4;
  QByteArray out;
  put32(out, 40);
  put32(out, static_cast<std::uint32_t>(w));
  put32(out, static_cast<std::uint32_t>(2 * h));
  put16(out, 1);
  put16(out, 32);
  put32(out, 0);
  put32(out, static_cast<std::uint32_t>(w * h * 4 + mask_row * h));
  for (int i = 0; i < 4; ++i) put32(out, 0);
  for (int y = h - 1; y >= 0; --y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      out.append(static_cast<char>(qBlue(row[x])));
      out.append(static_cast<char>(qGreen(row[x])));
      out.append(static_cast<char>(qRed(row[x])));
      out.append(static_cast<char>(qAlpha(row[x])));
    }
  }
  for (int y = h - 1; y >= 0; --y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    QByteArray bits(mask_row, '\0');
    for (int x = 0; x < w; ++x) {
      if (qAlpha(row[x]) == 0) bits[x / 8] = static_cast<char>(bits[x / 8] | (0x80 >> (x % 8)));
    }
    out.append(bits);
  }
  return out;
}

QByteArray png_bytes(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) throw std::runtime_error("cannot encode a PNG image");
  return bytes;
}

void save_ico(const QString& path) {
  std::vector<QByteArray> images;
  for (int size : ICO_SIZES) images.push_back(size >= 256 ? png_bytes(icon(size)) : icon_bitmap(icon(size)));
  QByteArray out;
  put16(out, 0);
  put16(out, 1);
  put16(out, static_cast<std::uint16_t>(images.size()));
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    const int size = ICO_SIZES[i];
    out.append(static_cast<char>(size >= 256 ? 0 : size));
    out.append(static_cast<char>(size >= 256 ? 0 : size));
    out.append('\0');
    out.append('\0');
    put16(out, 1);
    put16(out, 32);
    put32(out, static_cast<std::uint32_t>(images[i].size()));
    put32(out, offset);
    offset += static_cast<std::uint32_t>(images[i].size());
  }
  for (const QByteArray& image : images) out.append(image);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size()) {
    throw std::runtime_error("cannot write " + path.toStdString());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: render_icons OUT_DIR\n", stderr);
    return 2;
  }
  try {
    const QString out = QString::fromLocal8Bit(argv[1]);
    for (int size : THEME_SIZES) {
      save_png(icon(size), QStringLiteral("%1/hicolor/%2x%2/apps/%3.png").arg(out).arg(size).arg(ICON_NAME));
    }
    save_ico(out + QStringLiteral("/quenderlin.ico"));
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "render_icons: %s\n", e.what());
    return 1;
  }
}
