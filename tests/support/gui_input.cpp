/*
 * Gives GUI tests input as a user would give it: a window shown and made active, and text sent as
 * key events.
 */
#include "tests/support/gui_input.h"

#include <QTest>
#include <QWidget>

bool ShowActive(QWidget* window) {
  window->show();
  window->activateWindow();
  return QTest::qWaitForWindowActive(window);
}

void TypeText(QWidget* target, const QString& text) {
  for (QChar c : text) {
    QTest::sendKeyEvent(QTest::Press, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
    // The release follows each press so that no key is left held down before the next character.
    QTest::sendKeyEvent(QTest::Release, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
}
