#pragma once

// The "System info" page: the computer's name, address, version, logon entry and the QR code.
#include <QWidget>
#include <string>
#include <utility>
#include <vector>

#include "app/process_info.hpp"
#include "ui/drawing/qr.hpp"

namespace quenderlin::ui {

inline constexpr const char* PRODUCT_DOMAIN = "quenderlin.app";

struct InfoPageInputs {
  const app::ProcessInfo& info;
  QrCache& qr;
  double scale = 1.0;
};

// The page has room for this many addresses, one a line.
inline constexpr std::size_t MAX_ADDRESS_LINES = 3;

// "{ip}:{port}" for each of the first MAX_ADDRESS_LINES addresses, one a line.
std::string address_lines(const std::vector<std::string>& addresses, int port);

// The four (key, value) rows, read once. "Address" lists the LAN addresses, the one that
// get_local_ip gives first: a phone behind a full-tunnel VPN's route still finds its own.
std::vector<std::pair<std::string, std::string>> info_rows(const app::ProcessInfo& info);

QWidget* make_info_page(const InfoPageInputs& in, QWidget* parent);

}  // namespace quenderlin::ui
