#pragma once

#include <cstdint>

class QWidget;

// A window's position kept from one run to the next in the per-user settings
// store, as the text "left,top" (screen coordinates, signed decimal) under the
// caller's sub key and value name. Sub key levels are separated by '\' or '/'.
// The 8-bit forms take Windows-1250 texts, the others UTF-16 texts; both read and
// write the same values.

// Saves the window's top-left corner. Always returns 0, written or not.
int32_t SaveWindowPos(const char* subKey, const char* valueName, const QWidget* window);
int32_t SaveWindowPos(const char16_t* subKey, const char16_t* valueName, const QWidget* window);

// Moves the window to the saved corner, keeping its size, and returns 1. Returns 0
// and leaves the window alone when the value is missing, is not text, is longer
// than 99 bytes in the caller's text form (98 eight-bit or 48 sixteen-bit
// characters), or when the window at that corner would overlap no screen.
int32_t RestoreWindowPos(const char* subKey, const char* valueName, QWidget* window);
int32_t RestoreWindowPos(const char16_t* subKey, const char16_t* valueName, QWidget* window);
