// The QR encoder: libqrencode where the build has it, otherwise none.
#include "ui/drawing/qr.hpp"

#ifdef QUENDERLIN_HAS_QRENCODE
#include <qrencode.h>
#endif

namespace quenderlin::ui {

#ifdef QUENDERLIN_HAS_QRENCODE
std::optional<QrModules> encode_qr(const std::string& text) {
  // Version 0 asks for the smallest version that holds the text.
  QRcode* code = QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
  if (code == nullptr) return std::nullopt;
  QrModules modules;
  modules.width = code->width;
  modules.dark.resize(static_cast<std::size_t>(code->width) * code->width);
  for (std::size_t i = 0; i < modules.dark.size(); ++i) modules.dark[i] = (code->data[i] & 1) != 0;
  QRcode_free(code);
  return modules;
}
#else
std::optional<QrModules> encode_qr(const std::string&) { return std::nullopt; }
#endif

}  // namespace quenderlin::ui
