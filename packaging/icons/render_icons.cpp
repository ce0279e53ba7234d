// Renders the application icon from the microphone glyph, at build time:
//   render_icons OUT_DIR
// writes OUT_DIR/hicolor/<n>x<n>/apps/<name>.png for the freedesktop icon theme and
// OUT_DIR/quenderlin.ico for the Windows installer: the program's icon (ui/drawing/icon_file), with
// its small sizes as 32-bit bitmaps, which the installer builder reads, and 256 as PNG.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <array>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>

#include "ui/drawing/glyph.hpp"
#include "ui/drawing/icon_file.hpp"

namespace {

constexpr const char* ICON_NAME = "com.quenderlin.server";
constexpr std::array THEME_SIZES{16, 22, 24, 32, 48, 64, 128, 256, 512};

QImage icon(int size) { return quenderlin::ui::make_mic(size).convertToFormat(QImage::Format_ARGB32); }

void save_png(const QImage& image, const QString& path) {
  if (!QDir().mkpath(QFileInfo(path).path()) || !image.save(path, "PNG")) {
    throw std::runtime_error("cannot write " + path.toStdString());
  }
}

void save_ico(const QString& path) {
  using namespace quenderlin::ui;
  const QByteArray ico = ico_file(program_icon_images(), IcoEntries::bitmaps_below_256);
  QFile file(path);
  if (ico.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(ico) != ico.size()) {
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
