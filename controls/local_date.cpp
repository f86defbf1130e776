/*
 * Supplies today's local date from the system clock, or from a replacement that
 * ScopedLocalDateSource installs in one shared static slot. Each scope saves the slot's previous
 * contents and restores them on destruction, so nested scopes must end in reverse order.
 */
#include "controls/local_date.h"

#include <ctime>

namespace {

std::optional<LocalDate> SystemLocalDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // A failed clock read or a failed local-time conversion yields no date.
  if (now == static_cast<std::time_t>(-1) || !localtime_r(&now, &local)) return std::nullopt;
  // tm counts years from 1900 and months from 0, hence the shifts.
  return LocalDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

// Unset means the system's clock; set (possibly to an empty function) means a
// replacement is in force.
struct SourceSlot {
  LocalDateSource source;
  bool set = false;
};

SourceSlot& Slot() {
  static SourceSlot slot;
  return slot;
}

}  // namespace

std::optional<LocalDate> CurrentLocalDate() {
  const SourceSlot& slot = Slot();
  if (!slot.set) return SystemLocalDate();
  // A set but empty source yields no date instead of falling back to the clock.
  return slot.source ? slot.source() : std::nullopt;
}

ScopedLocalDateSource::ScopedLocalDateSource(LocalDateSource source)
    : m_previous(std::move(Slot().source)), m_previousSet(Slot().set) {
  Slot().source = std::move(source);
  Slot().set = true;
}

ScopedLocalDateSource::~ScopedLocalDateSource() {
  Slot().source = std::move(m_previous);
  Slot().set = m_previousSet;
}
