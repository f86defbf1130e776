#include "platform/ui/dialog_window.h"

#include <gtest/gtest.h>

#include <QPushButton>

namespace {

const ControlTemplate kControls[] = {
    {ControlKind::DefPushButton, 1, "OK", 10, 10, 40, 14, ControlStyle::kTabStop},
};
const DialogTemplate kTemplate{100, "Test", "MS Shell Dlg", 8, 200, 100, DialogStyle::kSysMenu,
                               kControls};

TEST(DialogWindow, BuildsControls) {
  DialogWindow dialog(kTemplate);
  ASSERT_TRUE(dialog.Create());
  EXPECT_NE(dialog.ControlAs<QPushButton>(1), nullptr);
}

}  // namespace
