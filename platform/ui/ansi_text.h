#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>

// 8-bit texts in records, files and packets are Windows-1250 bytes. They are
// converted here, at the boundary of the controls, and nowhere else.

// The text of a buffer of `capacity` bytes: up to the first zero byte, or the
// whole buffer when it holds none.
QString AnsiToQString(const char* bytes, std::size_t capacity);
// The text of a zero-terminated string, such as a dialog template's texts;
// none for a null pointer.
QString AnsiToQString(const char* text);
// The Windows-1250 bytes of a text; characters the code page lacks become '?'.
QByteArray QStringToAnsi(const QString& text);
// Whether every character of the text exists in Windows-1250.
bool AnsiCanEncode(const QString& text);
