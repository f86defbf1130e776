#include "tests/support/message_box_answerer.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

namespace {

// Polled often enough that a step waiting on a box costs little; the box
// itself waits as long as it takes.
constexpr int kPollMs = 5;

std::function<void(QMessageBox*)> AnswerOf(MessageBoxAnswerer::How how) {
  switch (how) {
    case MessageBoxAnswerer::How::ClickOk:
      return [](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); };
    case MessageBoxAnswerer::How::ClickCancel:
      return [](QMessageBox* box) { box->button(QMessageBox::Cancel)->click(); };
    case MessageBoxAnswerer::How::PressEnter:
      return [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); };
    case MessageBoxAnswerer::How::PressEscape:
      return [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); };
  }
  return {};
}

}  // namespace

MessageBoxAnswerer::MessageBoxAnswerer() : MessageBoxAnswerer(How::ClickOk, Which::EveryBox) {}

MessageBoxAnswerer::MessageBoxAnswerer(How how, Which which)
    : MessageBoxAnswerer(AnswerOf(how), which) {}

MessageBoxAnswerer::MessageBoxAnswerer(std::function<void(QMessageBox*)> answer, Which which)
    : m_answer(std::move(answer)), m_which(which) {
  QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { Poll(); });
  m_timer.start(kPollMs);
}

MessageBoxAnswerer::~MessageBoxAnswerer() = default;

std::vector<QString> MessageBoxAnswerer::Texts() const {
  std::vector<QString> texts;
  for (const Box& box : m_boxes) texts.push_back(box.text);
  return texts;
}

const MessageBoxAnswerer::Box& MessageBoxAnswerer::Last() const {
  static const Box kNone;
  return m_boxes.empty() ? kNone : m_boxes.back();
}

void MessageBoxAnswerer::Poll() {
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  // An answer of the test's own may wait in an event loop, where this timer
  // fires again for the same box.
  if (box == nullptr || !box->isVisible() || m_answering) return;
  if (m_which == Which::NextBox) m_timer.stop();
  m_boxes.push_back({box->text(), box->windowTitle(), box->icon(),
                     static_cast<int>(box->buttons().size()),
                     box->defaultButton() == box->button(QMessageBox::Ok),
                     box->button(QMessageBox::Cancel) != nullptr});
  m_answering = true;
  m_answer(box);
  m_answering = false;
}
