/*
 * Runs ShowMessageBox with a MessageBoxAnswerer set up beforehand, either with a key to press or
 * with a function given the box, and checks the returned code with the title, icon and button
 * count it recorded; a second case shows a timer still ticking while the box waits.
 */
#include "platform/ui/message_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "platform/ui/notify_codes.h"
#include "tests/support/message_box_answerer.h"

namespace {

// The box answers by key: Enter is OK, Esc is Cancel, or OK when alone.
TEST(MessageBox, AnswersByKey) {
  using How = MessageBoxAnswerer::How;
  // buttonCount is 2 only for OkCancel; Escape with a lone OK is expected to give IDOK, not
  // IDCANCEL.
  const struct {
    MessageButtons buttons;
    How answer;
    int expected;
    int buttonCount;
  } cases[] = {
      {MessageButtons::OkCancel, How::PressEnter, IDOK, 2},
      {MessageButtons::OkCancel, How::PressEscape, IDCANCEL, 2},
      {MessageButtons::Ok, How::PressEscape, IDOK, 1},
      {MessageButtons::Ok, How::PressEnter, IDOK, 1},
  };
  for (const auto& c : cases) {
    // Created before the call, since ShowMessageBox does not return until the box is answered.
    MessageBoxAnswerer answer(c.answer);
    EXPECT_EQ(ShowMessageBox(nullptr, QStringLiteral("Close Kelvo ?"), QStringLiteral("Kelvo"),
                             c.buttons, MessageIcon::Question),
              c.expected);
    EXPECT_EQ(answer.Last().title, QStringLiteral("Kelvo"));
    EXPECT_EQ(answer.Last().icon, QMessageBox::Question);
    EXPECT_EQ(answer.Last().buttonCount, c.buttonCount);
  }
}

// Timers keep running while the box waits.
TEST(MessageBox, TimersRunDuringTheBox) {
  int ticks = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, &ticker, [&] { ++ticks; });
  ticker.start(5);
  MessageBoxAnswerer answer([&](QMessageBox* box) {
    // Waits inside the box's own loop for at least three 5 ms ticks (about 15 ms) before pressing
    // Return; qWaitFor gives false if its time runs out first.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 3; }));
    QTest::keyClick(box, Qt::Key_Return);
  });
  EXPECT_EQ(ShowMessageBox(nullptr, QStringLiteral("x"), QStringLiteral("y"), MessageButtons::Ok,
                           MessageIcon::Warning),
            IDOK);
  EXPECT_GE(ticks, 3);
}

}  // namespace
