#pragma once

#include <functional>
#include <optional>

// Today's local date, as the dialog library's helpers and fillers read it. The
// source is the one seam of these helpers: tests put a fixed date (or none, for a
// clock that cannot be read) in place of the system's.
struct LocalDate {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to 31
};

using LocalDateSource = std::function<std::optional<LocalDate>()>;

// The current local date, or none when the clock cannot be read.
std::optional<LocalDate> CurrentLocalDate();

// Replaces the source for as long as the object lives, then puts the previous one
// back. An empty source stands for a clock that cannot be read.
class ScopedLocalDateSource {
 public:
  explicit ScopedLocalDateSource(LocalDateSource source);
  ~ScopedLocalDateSource();
  ScopedLocalDateSource(const ScopedLocalDateSource&) = delete;
  ScopedLocalDateSource& operator=(const ScopedLocalDateSource&) = delete;

 private:
  LocalDateSource m_previous;
  bool m_previousSet;
};
