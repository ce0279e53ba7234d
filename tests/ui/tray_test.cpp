/*
 * Checks the exact text of the tray's rows, so a header showing another version fails until the
 * literals here change.
 */
#include <gtest/gtest.h>

#include "ui/widgets/tray.hpp"

namespace quenderlin::ui {
namespace {

TEST(Tray, RowTexts) {
  EXPECT_EQ(tray_header_text(8765).toStdString(), "Quenderlin  v1.3.0  \u00B7  port 8765");
  EXPECT_EQ(tray_header_text(40123).toStdString(), "Quenderlin  v1.3.0  \u00B7  port 40123");
  EXPECT_EQ(update_row_text(std::string("1.4.0")).toStdString(), "Update to 1.4.0\u2026");
  // With no version to offer, the text is empty.
  EXPECT_TRUE(update_row_text(std::nullopt).isEmpty());
}

}  // namespace
}  // namespace quenderlin::ui
