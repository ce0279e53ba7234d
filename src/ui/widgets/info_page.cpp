/*
 * Builds the page as one fixed-size column: the text rows from info_rows() at the top, then the QR
 * code or, when none can be had, a line naming the web domain. The widgets are handed to Qt
 * parents, which own them. The references in the inputs are used only during the call, so the rows
 * and the code don't change after the page is built.
 */
#include "ui/widgets/info_page.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "base/product.hpp"
#include "net/discovery.hpp"
#include "system/autostart.hpp"
#include "ui/drawing/pair_card.hpp"
#include "ui/drawing/rounding.hpp"
#include "ui/widgets/style.hpp"

namespace quenderlin::ui {
namespace {

// Logical spacings of the page (Qt scales them to the screen).
constexpr int TOP_BAND = 20;
constexpr int ROW_SIDE = 34;
constexpr int ROW_PAD = 5;
constexpr int QR_SIDE = 132;
constexpr int QR_ABOVE = 18;
constexpr int QR_BELOW = 6;
constexpr int FALLBACK_PAD = 24;

QLabel* text_label(const std::string& text, const QFont& font, std::string_view colour, QWidget* parent) {
  auto* label = new QLabel(QString::fromStdString(text), parent);
  label->setFont(font);
  set_text_colours(*label, colour, BRAND.BG);
  return label;
}

QWidget* info_row(const std::string& key, const std::string& value, QWidget* parent) {
  auto* row = new QWidget(parent);
  paint_background(*row, BRAND.BG);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(ROW_SIDE, ROW_PAD, ROW_SIDE, ROW_PAD);
  layout->addWidget(text_label(key, body_font(), BRAND.MUTED, row), 0, Qt::AlignLeft | Qt::AlignTop);
  // The stretch between the two labels pushes the key to the left edge and the value to the right.
  layout->addStretch(1);
  QLabel* value_label = text_label(value, mono_font(), BRAND.INK, row);
  value_label->setAlignment(Qt::AlignRight | Qt::AlignTop);  // a value of several lines (addresses)
  layout->addWidget(value_label, 0, Qt::AlignRight | Qt::AlignTop);
  return row;
}

void add_qr(QVBoxLayout& column, const QImage& image, double scale, QWidget* page) {
  auto* qr = new QLabel(page);
  QPixmap pixmap = QPixmap::fromImage(image);
  // The image holds device pixels: at scale 1.5 it was asked for at 132 * 1.5 = 198, and this
  // ratio brings it back to 132 logical pixels, the label's fixed size. Without it the label would
  // show only part of the code.
  pixmap.setDevicePixelRatio(scale);
  qr->setPixmap(pixmap);
  qr->setFixedSize(QR_SIDE, QR_SIDE);
  qr->setAccessibleName(QStringLiteral("QR code of the phone app's store page"));
  paint_background(*qr, BRAND.BG);
  column.addSpacing(QR_ABOVE);
  column.addWidget(qr, 0, Qt::AlignHCenter);
  column.addSpacing(QR_BELOW);
  column.addWidget(text_label("Scan to install the phone app", body_font(), BRAND.MUTED, page), 0, Qt::AlignHCenter);
}

}  // namespace

std::string address_lines(const std::vector<std::string>& addresses, int port) {
  std::string lines;
  // Port 80 with addresses a and b gives "a:80" and "b:80" on two lines. A fourth address is
  // dropped, and an empty list gives an empty string, so the row stays with no value.
  for (std::size_t i = 0; i < addresses.size() && i < MAX_ADDRESS_LINES; ++i) {
    lines += (i == 0 ? "" : "\n") + addresses[i] + ":" + std::to_string(port);
  }
  return lines;
}

std::vector<std::pair<std::string, std::string>> info_rows(const app::ProcessInfo& info) {
  return {{"Computer", info.hostname},
          {"Address", address_lines(net::lan_addresses(), info.server_port)},
          {"Version", base::VERSION},
          {"Start with Windows", system::autostart_enabled() ? "On" : "Off"}};
}

QWidget* make_info_page(const InfoPageInputs& in, QWidget* parent) {
  auto* page = new QWidget(parent);
  paint_background(*page, BRAND.BG);
  page->setFixedSize(WIN_W, WIN_H);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addSpacing(TOP_BAND);
  for (const auto& [key, value] : info_rows(in.info)) column->addWidget(info_row(key, value, page));
  if (const auto qr = in.qr.get_qr(round_even(QR_SIDE * in.scale))) {
    add_qr(*column, *qr, in.scale, page);
  } else {
    column->addSpacing(FALLBACK_PAD);
    column->addWidget(text_label(std::string("Get the app at ") + PRODUCT_DOMAIN, body_font(), BRAND.MUTED, page), 0,
                      Qt::AlignHCenter);
    column->addSpacing(FALLBACK_PAD);
  }
  // Takes the height left over, so the rows stay packed at the top.
  column->addStretch(1);
  return page;
}

}  // namespace quenderlin::ui
