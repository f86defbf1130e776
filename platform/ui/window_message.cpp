#include "platform/ui/window_message.h"

#include <QCoreApplication>
#include <QWidget>

QEvent::Type WindowMessageEvent::Type() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

void PostWindowMessage(QWidget* target, uint32_t message, quintptr wParam, qintptr lParam) {
  if (target == nullptr) return;
  // The event queue owns the event; it is dropped with the target if the
  // target goes away before the message is delivered.
  QCoreApplication::postEvent(target, new WindowMessageEvent(message, wParam, lParam));
}

qintptr SendWindowMessage(QWidget* target, uint32_t message, quintptr wParam, qintptr lParam) {
  if (target == nullptr) return 0;
  WindowMessageEvent event(message, wParam, lParam);
  QCoreApplication::sendEvent(target, &event);
  return event.Result();
}
