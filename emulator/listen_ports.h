#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

// Reads a list of ports to listen on, "P[,P…]": numbers from 1 to 65535,
// separated by commas (spaces around them allowed), each at most once, at
// least one. std::nullopt for anything else, so a typing slip is refused
// rather than half taken.
std::optional<std::vector<uint16_t>> ParsePortList(const QString& text);
