#include "match/match_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "match/test_work_folder.h"

namespace {

// Distinct non-zero bytes everywhere, so a byte left at zero or moved shows.
Bytes Pattern(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(i % 251 + 1);
  return bytes;
}

// A record with dirt in every byte, as a previous run would leave it.
void Soil(MatchState& state) { std::memset(static_cast<void*>(&state), 0xAB, sizeof state); }

class MatchFileTest : public ::testing::Test {
 protected:
  TestWorkFolder m_folder;
  MatchState m_state{};
};

// How a file of each length fills the record: the bytes it holds, zero
// behind them, and the run flag always 0.
TEST_F(MatchFileTest, LoadFillsWhatTheFileHolds) {
  struct Case {
    const char* what;
    int fileSize;  // -1: no file
  };
  const Case cases[] = {
      {"no file", -1},          {"empty file", 0},     {"run flag only", 4},
      {"up to the names", 104}, {"whole record", 140}, {"longer file", 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(kMatchStateFileName);
    const Bytes file = Pattern(c.fileSize < 0 ? 0 : static_cast<std::size_t>(c.fileSize));
    if (c.fileSize >= 0) WriteFile(kMatchStateFileName, file);

    Soil(m_state);
    LoadMatchState(m_state);

    Bytes expected(kMatchStateSize, 0);
    std::copy_n(file.begin(), std::min(file.size(), kMatchStateSize), expected.begin());
    std::fill_n(expected.begin(), 4, 0);  // run flag
    EXPECT_EQ(ImageOf(m_state), expected);
  }
}

// A clock that ran when the program ended comes back stopped; the rest is kept.
TEST_F(MatchFileTest, RunningClockLoadsStopped) {
  m_state.runFlag = 1;
  m_state.score1 = 3;
  m_state.elapsedSeconds = 4000;
  ASSERT_TRUE(SaveMatchState(m_state));
  EXPECT_EQ(ReadFile(kMatchStateFileName)[0], 1);  // saved as it stood

  MatchState loaded{};
  LoadMatchState(loaded);
  EXPECT_EQ(+loaded.runFlag, 0);
  EXPECT_EQ(+loaded.score1, 3);
  EXPECT_EQ(+loaded.elapsedSeconds, 4000);
}

// Save then load gives the same 140 bytes, the run flag aside.
TEST_F(MatchFileTest, SaveAndLoadRoundTrip) {
  const Bytes image = Pattern(kMatchStateSize);
  std::memcpy(static_cast<void*>(&m_state), image.data(), kMatchStateSize);
  ASSERT_TRUE(SaveMatchState(m_state));
  EXPECT_EQ(ReadFile(kMatchStateFileName), image);

  MatchState loaded{};
  LoadMatchState(loaded);
  Bytes expected = image;
  std::fill_n(expected.begin(), 4, 0);
  EXPECT_EQ(ImageOf(loaded), expected);
}

// A name is read up to its terminator, or as all 50 bytes when a damaged file
// holds none; never past the field.
TEST(TeamNameTest, ReadsUpToTerminatorOrFieldEnd) {
  MatchState state{};
  std::memcpy(state.team1, "Sparta", 7);
  EXPECT_EQ(TeamName(state.team1), "Sparta");
  EXPECT_EQ(TeamName(state.team2), "");

  std::memset(state.team1, 'A', kTeamNameSize);
  std::memset(state.team2, 'B', kTeamNameSize);
  EXPECT_EQ(TeamName(state.team1), std::string(kTeamNameSize, 'A'));
}

// Storing a name clears the whole field and keeps at most 49 bytes, so the
// field always holds its terminator.
TEST(TeamNameTest, SetClearsFieldAndKeepsTerminator) {
  MatchState state{};
  std::memset(state.team1, 'x', kTeamNameSize);
  SetTeamName(state.team1, "Kometa");
  EXPECT_EQ(TeamName(state.team1), "Kometa");
  for (std::size_t i = 6; i < kTeamNameSize; ++i) EXPECT_EQ(state.team1[i], 0) << i;

  SetTeamName(state.team1, std::string(80, 'L'));
  EXPECT_EQ(TeamName(state.team1), std::string(kTeamNameSize - 1, 'L'));
  EXPECT_EQ(state.team1[kTeamNameSize - 1], 0);
  EXPECT_EQ(state.team2[0], 0);  // the neighbour is untouched
}

}  // namespace
