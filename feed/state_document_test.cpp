/*
 * Tests BuildStateDocument and SnapshotOf by parsing each built document back with QJsonDocument
 * and checking its members against tables of cases. Match cases start from a MatchState record as
 * the window holds it and pass through SnapshotOf. Clock and link cases fill a FeedSnapshot
 * directly, so they test the builder alone.
 */
#include "feed/state_document.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <cstring>

#include <gtest/gtest.h>

#include "match/match_state.h"

namespace {

// On a parse error the test fails without stopping and prints the raw bytes. The returned object
// is then empty, so every later lookup sees default values.
QJsonObject Parse(const QByteArray& document) {
  QJsonParseError error{};
  const QJsonDocument parsed = QJsonDocument::fromJson(document, &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << document.constData();
  return parsed.object();
}

// The match part of a document, from a record as the window holds it.
TEST(StateDocumentTest, CarriesTheMatchWithNamesInUtf8) {
  struct Case {
    const char* team1;  // Windows-1250 bytes
    const char* team2;
    const char* utf8Team1;
    const char* utf8Team2;
  };
  // Each case pairs the Windows-1250 bytes stored in the record with the UTF-8 the document must
  // carry. The last case checks that an empty name survives, and that quotes and a backslash come
  // back unchanged after JSON escaping.
  const Case cases[] = {
      {"Home", "Away", "Home", "Away"},
      // Ž, č, ř, ł, ő: letters that Latin-1 lacks.
      {"\x8E"
       "abovec",
       "Plze\xF2",
       "\xC5\xBD"
       "abovec",
       "Plze\xC5\x88"},
      {"\xE8"
       "esk\xE9",
       "\xB3\xF5"
       "d\xF8",
       "\xC4\x8D"
       "esk\xC3\xA9",
       "\xC5\x82\xC5\x91"
       "d\xC5\x99"},
      {"", "\"quoted\" \\ name", "", "\"quoted\" \\ name"},
  };
  for (const Case& c : cases) {
    MatchState match{};
    std::strcpy(match.team1, c.team1);
    std::strcpy(match.team2, c.team2);
    match.score1 = 3;
    match.score2 = 12;
    // The sequence 7 is passed through unchanged and checked below, alongside the version
    // constant.
    const QJsonObject document = Parse(BuildStateDocument(SnapshotOf(match), 7));
    const QJsonArray teams = document.value("teams").toArray();
    ASSERT_EQ(teams.size(), 2);
    EXPECT_EQ(teams[0].toObject().value("name").toString(), QString::fromUtf8(c.utf8Team1));
    EXPECT_EQ(teams[1].toObject().value("name").toString(), QString::fromUtf8(c.utf8Team2));
    EXPECT_EQ(teams[0].toObject().value("score").toInt(), 3);
    EXPECT_EQ(teams[1].toObject().value("score").toInt(), 12);
    EXPECT_EQ(document.value("version").toInt(), kStateDocumentVersion);
    EXPECT_EQ(document.value("sequence").toInt(), 7);
  }
}

// A name that fills its whole field ends at the field, never in the next one.
TEST(StateDocumentTest, NameWithoutTerminatorEndsAtItsField) {
  MatchState match{};
  // All kTeamNameSize bytes are 'A' and no terminator follows. The expected name is exactly
  // kTeamNameSize letters, so SnapshotOf must stop at the field's end rather than read into team2.
  std::memset(match.team1, 'A', kTeamNameSize);
  std::strcpy(match.team2, "B");
  const QJsonObject document = Parse(BuildStateDocument(SnapshotOf(match), 1));
  EXPECT_EQ(document.value("teams").toArray()[0].toObject().value("name").toString(),
            QString(kTeamNameSize, QLatin1Char('A')));
}

// The clock texts are the panels' for every format; a format without a large
// text has null there.
TEST(StateDocumentTest, ClockTextsPerFormat) {
  struct Case {
    int64_t elapsed;
    int32_t format;
    bool running;
    const char* large;  // null: none
    const char* small;
  };
  // Worked values: 3723 s is 1 h 2 min 3 s, so "01:02:03". In format 2 the separator shows as ':'
  // at odd 3723 and as a space at even 3722; format 3 likewise gives "02'" or "02 ". The value
  // 90061 s is 25 h 1 min 1 s: format 1's large text counts 1501 total minutes, while the small
  // text shows hour 01. Format 7 has no large text.
  const Case cases[] = {
      {3723, 0, true, "01:02:03", "01:02:03"},  {754, 1, false, "12:34", "00:12:34"},
      {3723, 2, true, "01:02", "01:02:03"},     {3722, 2, true, "01 02", "01:02:02"},
      {125, 3, false, "02'", "00:02:05"},       {124, 3, false, "02 ", "00:02:04"},
      {90061, 1, false, "1501:01", "01:01:01"}, {59, 7, false, nullptr, "00:00:59"},
      {-5, 1, false, "00:00", "00:00:00"},
  };
  for (const Case& c : cases) {
    FeedSnapshot snapshot;
    snapshot.elapsedSeconds = c.elapsed;
    snapshot.timeFormat = c.format;
    snapshot.running = c.running;
    const QJsonObject clock = Parse(BuildStateDocument(snapshot, 1)).value("clock").toObject();
    SCOPED_TRACE(c.elapsed);
    SCOPED_TRACE(c.format);
    // The raw elapsed value is published as given, so -5 stays -5. Only the texts use the value
    // clamped at 0.
    EXPECT_EQ(clock.value("elapsedSeconds").toInteger(), c.elapsed);
    EXPECT_EQ(clock.value("timeFormat").toInt(), c.format);
    EXPECT_EQ(clock.value("running").toBool(), c.running);
    if (c.large == nullptr)
      EXPECT_TRUE(clock.value("large").isNull());
    else
      EXPECT_EQ(clock.value("large").toString(), QString::fromLatin1(c.large));
    EXPECT_EQ(clock.value("small").toString(), QString::fromLatin1(c.small));
  }
}

// The run flag counts as running only at 1, as the window treats it.
TEST(StateDocumentTest, RunningOnlyAtRunFlagOne) {
  // Flag 2 is neither stopped nor running to the window; it must map to false, not to "nonzero is
  // running".
  for (const auto& [flag, running] : {std::pair{0, false}, {1, true}, {2, false}}) {
    MatchState match{};
    match.runFlag = flag;
    EXPECT_EQ(SnapshotOf(match).running, running) << flag;
  }
}

// The link's level and each configured slot; without a link the member is absent.
TEST(StateDocumentTest, LinkStateOrAbsent) {
  FeedSnapshot snapshot;
  // A default snapshot has no link, so the member must be absent rather than null.
  EXPECT_FALSE(Parse(BuildStateDocument(snapshot, 1)).contains("link"));

  struct Case {
    LinkLevel level;
    const char* name;
  };
  for (const Case& c : {Case{LinkLevel::None, "none"}, Case{LinkLevel::Partial, "partial"},
                        Case{LinkLevel::Full, "full"}}) {
    FeedLinkState link;
    link.level = c.level;
    // The second address holds a Windows-1250 byte and must come out in UTF-8, as team names do.
    link.panels = {{1, 1, "127.0.0.1", 700, true}, {2, 3, "panel-\x8A", 7001, false}};
    snapshot.link = link;
    const QJsonObject object = Parse(BuildStateDocument(snapshot, 1)).value("link").toObject();
    EXPECT_EQ(object.value("level").toString(), QString::fromLatin1(c.name));
    const QJsonArray panels = object.value("panels").toArray();
    ASSERT_EQ(panels.size(), 2);
    const QJsonObject second = panels[1].toObject();
    EXPECT_EQ(panels[0].toObject().value("connected").toBool(), true);
    EXPECT_EQ(second.value("panel").toInt(), 2);
    EXPECT_EQ(second.value("slot").toInt(), 3);
    EXPECT_EQ(second.value("address").toString(), QString::fromUtf8("panel-\xC5\xA0"));
    EXPECT_EQ(second.value("port").toInt(), 7001);
    EXPECT_EQ(second.value("connected").toBool(), false);
  }
}

// One line: the emulator's --json and the broker rely on it.
TEST(StateDocumentTest, IsOneLine) {
  FeedSnapshot snapshot;
  // The newline must be escaped inside the string. The link is set, though empty, so its members
  // are also built and checked for line breaks.
  snapshot.team1 = "a\nb";
  snapshot.link = FeedLinkState{};
  EXPECT_FALSE(BuildStateDocument(snapshot, 1).contains('\n'));
}

}  // namespace
