#pragma once

#include <QEvent>
#include <QtGlobal>
#include <cstdint>

class QWidget;

// Private window messages between the program's windows (numbers from WM_USER
// on). Posting queues the message for the target's event loop; sending delivers
// it at once. A DialogWindow routes them to OnWndMsg; other widgets ignore them.
void PostWindowMessage(QWidget* target, uint32_t message, quintptr wParam = 0, qintptr lParam = 0);
qintptr SendWindowMessage(QWidget* target, uint32_t message, quintptr wParam = 0,
                          qintptr lParam = 0);

// The event that carries a window message. Widgets other than DialogWindow that
// want private messages check for Type() in their event() and fill `result`.
class WindowMessageEvent : public QEvent {
 public:
  WindowMessageEvent(uint32_t message, quintptr wParam, qintptr lParam)
      : QEvent(Type()), m_message(message), m_wParam(wParam), m_lParam(lParam) {}
  // The event type registered for window messages (one per process).
  static QEvent::Type Type();

  uint32_t Message() const { return m_message; }
  quintptr WParam() const { return m_wParam; }
  qintptr LParam() const { return m_lParam; }
  // What a send returns; 0 unless the receiver sets it.
  qintptr Result() const { return m_result; }
  void SetResult(qintptr result) { m_result = result; }

 private:
  uint32_t m_message;
  quintptr m_wParam;
  qintptr m_lParam;
  qintptr m_result = 0;
};
