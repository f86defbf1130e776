/*
 * Moves the match record between memory and its state file as a raw byte image, and converts team
 * name fields to and from text. Loading reads into a zeroed record and clears the run flag only
 * after the read, so saved bytes cannot restore it.
 */
#include "match/match_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "match/atomic_file.h"

void LoadMatchState(MatchState& state) {
  std::memset(static_cast<void*>(&state), 0, sizeof state);
  if (std::FILE* file = std::fopen(kMatchStateFileName, "rb")) {
    // The count read is not examined: a short file fills only its own length.
    (void)std::fread(&state, 1, sizeof state, file);
    std::fclose(file);
  }
  state.runFlag = 0;
}

bool SaveMatchState(const MatchState& state) {
  return WriteFileAtomically(kMatchStateFileName, &state, sizeof state);
}

std::string_view TeamName(const char (&field)[kTeamNameSize]) {
  return std::string_view(field, strnlen(field, kTeamNameSize));
}

void SetTeamName(char (&field)[kTeamNameSize], std::string_view name) {
  std::memset(field, 0, kTeamNameSize);
  // An 80-byte name keeps 49 bytes, so the last byte stays the zero left by the memset above.
  const std::size_t length = std::min(name.size(), kTeamNameSize - 1);
  std::memcpy(field, name.data(), length);
}
