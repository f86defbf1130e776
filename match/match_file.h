#pragma once

#include <string>
#include <string_view>

#include "match/match_state.h"

// The match state lives in KelvoSC.cfg in the working directory as the raw
// 140-byte image of MatchState.
inline constexpr char kMatchStateFileName[] = "KelvoSC.cfg";

// Replaces the whole record from the file: zero first, then as many bytes as
// the file holds (at most 140), then the run flag forced to 0, since a clock
// that ran when the program ended comes back stopped. A missing or short file
// is not an error: whatever it does not hold stays zero.
void LoadMatchState(MatchState& state);

// Writes the 140 bytes as they stand, run flag included. Replaces the file
// atomically: on failure the previous file stays as it was.
[[nodiscard]] bool SaveMatchState(const MatchState& state);

// The text of a team name field. The program always writes a terminating zero
// within the 50 bytes, but a damaged or foreign file may not: such a name is
// taken as all of its 50 bytes, never read past the field.
std::string_view TeamName(const char (&field)[kTeamNameSize]);

// Stores a name as the dialog does: the whole field zeroed, then at most 49
// bytes copied, so the terminator and every byte behind it are zero.
void SetTeamName(char (&field)[kTeamNameSize], std::string_view name);
