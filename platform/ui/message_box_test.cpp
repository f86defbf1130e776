#include "platform/ui/message_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "platform/ui/notify_codes.h"

namespace {

// Answers the next modal box with a key, polling until it is up; also
// records what the box looked like.
struct Answer {
  Qt::Key key;
  QString title;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  int buttons = 0;

  void Arm() {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [this, timer] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      title = box->windowTitle();
      icon = box->icon();
      buttons = static_cast<int>(box->buttons().size());
      QTest::keyClick(box, key);
      timer->deleteLater();
    });
    timer->start();
  }
};

// The box answers by key: Enter is OK, Esc is Cancel, or OK when alone.
TEST(MessageBox, AnswersByKey) {
  const struct {
    MessageButtons buttons;
    Qt::Key key;
    int expected;
    int buttonCount;
  } cases[] = {
      {MessageButtons::OkCancel, Qt::Key_Return, IDOK, 2},
      {MessageButtons::OkCancel, Qt::Key_Escape, IDCANCEL, 2},
      {MessageButtons::Ok, Qt::Key_Escape, IDOK, 1},
      {MessageButtons::Ok, Qt::Key_Return, IDOK, 1},
  };
  for (const auto& c : cases) {
    Answer answer{c.key, {}};
    answer.Arm();
    EXPECT_EQ(ShowMessageBox(nullptr, QStringLiteral("Close Kelvo ?"), QStringLiteral("Kelvo"),
                             c.buttons, MessageIcon::Question),
              c.expected);
    EXPECT_EQ(answer.title, QStringLiteral("Kelvo"));
    EXPECT_EQ(answer.icon, QMessageBox::Question);
    EXPECT_EQ(answer.buttons, c.buttonCount);
  }
}

// Timers keep running while the box waits.
TEST(MessageBox, TimersRunDuringTheBox) {
  int ticks = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, &ticker, [&] { ++ticks; });
  ticker.start(5);
  auto* answerer = new QTimer;
  QObject::connect(answerer, &QTimer::timeout, answerer, [&, answerer] {
    QWidget* box = QApplication::activeModalWidget();
    if (box == nullptr || ticks < 3) return;
    QTest::keyClick(box, Qt::Key_Return);
    answerer->deleteLater();
  });
  answerer->start(10);
  EXPECT_EQ(ShowMessageBox(nullptr, QStringLiteral("x"), QStringLiteral("y"), MessageButtons::Ok,
                           MessageIcon::Warning),
            IDOK);
  EXPECT_GE(ticks, 3);
}

}  // namespace
