#pragma once

class QString;
class QWidget;

enum class MessageButtons { Ok, OkCancel };
enum class MessageIcon { None, Information, Warning, Question, Error };

// A modal message box in a nested event loop (timers keep running). OK is the
// default button, so Enter answers OK; Esc answers Cancel (or OK when OK is the
// only button). Returns IDOK or IDCANCEL.
int ShowMessageBox(QWidget* parent, const QString& text, const QString& caption,
                   MessageButtons buttons, MessageIcon icon);
