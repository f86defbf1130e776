#pragma once

#include <QMessageBox>
#include <QString>
#include <QTimer>
#include <functional>
#include <vector>

// Answers the modal message boxes a test step shows. A modal box runs an event
// loop of its own, so the answerer polls for it from a timer: make the
// answerer before the step that shows the box. It answers the next box only,
// or every box while it lives, and keeps what each box showed.
class MessageBoxAnswerer {
 public:
  enum class How { ClickOk, ClickCancel, PressEnter, PressEscape };
  enum class Which { NextBox, EveryBox };

  // What a box showed when it was answered.
  struct Box {
    QString text;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttonCount = 0;
    bool okIsDefault = false;
    bool hasCancel = false;
  };

  // Answers every box with OK.
  MessageBoxAnswerer();
  explicit MessageBoxAnswerer(How how, Which which = Which::NextBox);
  // An answer of the test's own, given the box, which it must close.
  explicit MessageBoxAnswerer(std::function<void(QMessageBox*)> answer,
                              Which which = Which::NextBox);
  ~MessageBoxAnswerer();
  MessageBoxAnswerer(const MessageBoxAnswerer&) = delete;
  MessageBoxAnswerer& operator=(const MessageBoxAnswerer&) = delete;

  bool Answered() const { return !m_boxes.empty(); }
  const std::vector<Box>& Boxes() const { return m_boxes; }
  // The texts of the boxes answered so far, in order.
  std::vector<QString> Texts() const;
  // The last box answered; an empty record before the first.
  const Box& Last() const;

 private:
  void Poll();

  std::function<void(QMessageBox*)> m_answer;
  Which m_which;
  QTimer m_timer;
  std::vector<Box> m_boxes;
  bool m_answering = false;
};
