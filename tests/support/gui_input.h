#pragma once

#include <QString>

class QWidget;

// Input as the user gives it, for GUI tests.

// Shows a window, activates it and waits until it is active (focus tests need
// an active window). False when it never became active.
[[nodiscard]] bool ShowActive(QWidget* window);
// Types text into a widget one key press and release per character, whatever
// the character (QTest::keyClicks sends ASCII only).
void TypeText(QWidget* target, const QString& text);
