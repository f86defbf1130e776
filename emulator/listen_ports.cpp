/*
 * Splits the text on commas and trims each item. An item is accepted only if it is a nonempty run
 * of ASCII digits from 1 to 65535 that is not already in the list. Any bad item refuses the whole
 * list.
 */
#include "emulator/listen_ports.h"

#include <QStringList>
#include <algorithm>

std::optional<std::vector<uint16_t>> ParsePortList(const QString& text) {
  std::vector<uint16_t> ports;
  for (const QString& item : text.split(QLatin1Char(','))) {
    const QString digits = item.trimmed();
    // toUInt alone would take a sign; QChar::isDigit would take digits of
    // other scripts.
    const bool allDigits =
        !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [](QChar c) {
          return c >= QLatin1Char('0') && c <= QLatin1Char('9');
        });
    bool ok = false;
    // ok is false when the digits overflow, e.g. 99999999999.
    const uint port = digits.toUInt(&ok);
    if (!allDigits || !ok || port == 0 || port > 65535) return std::nullopt;
    // A repeat, e.g. "7000,7000", refuses the list rather than being dropped.
    if (std::find(ports.begin(), ports.end(), port) != ports.end()) return std::nullopt;
    ports.push_back(static_cast<uint16_t>(port));
  }
  return ports;
}
