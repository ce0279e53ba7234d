#pragma once

// The "System info" page: the computer's name, address, version, logon entry and the QR code.
#include <QWidget>
#include <string>
#include <utility>
#include <vector>

#include "app/process_info.hpp"
#include "ui/qr.hpp"

namespace quenderlin::ui {

inline constexpr const char* PRODUCT_DOMAIN = "quenderlin.app";

struct InfoPageInputs {
  const app::ProcessInfo& info;
  QrCache& qr;
  double scale = 1.0;
};

// The four (key, value) rows, read once.
std::vector<std::pair<std::string, std::string>> info_rows(const app::ProcessInfo& info);

QWidget* make_info_page(const InfoPageInputs& in, QWidget* parent);

}  // namespace quenderlin::ui
