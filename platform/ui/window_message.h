#pragma once

#include <QtGlobal>
#include <cstdint>

class QWidget;

// Private window messages between the program's windows (numbers from WM_USER
// on). Posting queues the message for the target's event loop; sending delivers
// it at once. A DialogWindow routes them to OnWndMsg; other widgets ignore them.
void PostWindowMessage(QWidget* target, uint32_t message, quintptr wParam = 0, qintptr lParam = 0);
qintptr SendWindowMessage(QWidget* target, uint32_t message, quintptr wParam = 0, qintptr lParam = 0);
