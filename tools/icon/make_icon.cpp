// Writes the program's Windows icon (src/app/resources/quenderlin.ico) from the glyph:
//   build/tools/icon/make-icon src/app/resources/quenderlin.ico
// The unit test IconFile.CommittedIconIsTheGlyph fails when the glyph changes and the file was not
// written again.
#include <QFile>
#include <cstdio>

#include "ui/drawing/icon_file.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.ico\n", argv[0]);
    return 2;
  }
  const QByteArray ico = quenderlin::ui::ico_file(quenderlin::ui::program_icon_images());
  QFile out(QString::fromLocal8Bit(argv[1]));
  if (ico.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(ico) != ico.size()) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
