#pragma once

#include <cstddef>
#include <cstdint>

// The whole match as the score board shows it. Its byte image is at once the
// content of KelvoSC.cfg and the body of the state packet every panel reads, so
// the layout is fixed to the byte: packed, little-endian, 140 bytes.
//
//   offset  size  field
//        0     4  run flag (1 = running, anything else = stopped)
//        4    50  team 1 name, Windows-1250 bytes, zero-terminated
//       54    50  team 2 name
//      104     4  score 1
//      108     4  score 2
//      112     4  time format (0..3)
//      116     8  elapsed seconds (4-byte aligned, never moved to 120)
//      124    16  start time, local, in the SYSTEMTIME layout

#pragma pack(push, 1)

// Local calendar time in the layout of the Windows SYSTEMTIME record. A year
// below 1900 (an all-zero record in particular) means "no start time".
struct LocalTime {
  uint16_t wYear;
  uint16_t wMonth;
  uint16_t wDayOfWeek;  // 0 = Sunday
  uint16_t wDay;
  uint16_t wHour;
  uint16_t wMinute;
  uint16_t wSecond;
  uint16_t wMilliseconds;  // always written as 0
};

inline constexpr std::size_t kTeamNameSize = 50;

struct MatchState {
  int32_t runFlag;
  char team1[kTeamNameSize];
  char team2[kTeamNameSize];
  int32_t score1;
  int32_t score2;
  int32_t timeFormat;
  int64_t elapsedSeconds;
  LocalTime startTime;

  MatchState() = default;
  MatchState(const MatchState&) = delete;
  MatchState& operator=(const MatchState&) = delete;
};

#pragma pack(pop)

static_assert(sizeof(LocalTime) == 16);
static_assert(sizeof(MatchState) == 140);
static_assert(offsetof(MatchState, runFlag) == 0);
static_assert(offsetof(MatchState, team1) == 4);
static_assert(offsetof(MatchState, team2) == 54);
static_assert(offsetof(MatchState, score1) == 104);
static_assert(offsetof(MatchState, score2) == 108);
static_assert(offsetof(MatchState, timeFormat) == 112);
static_assert(offsetof(MatchState, elapsedSeconds) == 116);
static_assert(offsetof(MatchState, startTime) == 124);

inline constexpr std::size_t kMatchStateSize = sizeof(MatchState);
