#include "feed/feed_hub.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

FeedSnapshot Snapshot(int32_t score1, bool running = false) {
  FeedSnapshot snapshot;
  snapshot.team1 = "Home";
  snapshot.team2 = "Away";
  snapshot.score1 = score1;
  snapshot.running = running;
  return snapshot;
}

// A change is published once, with a new sequence number; the same state
// handed in again is not.
TEST(FeedHubTest, PublishesChangesOnly) {
  FeedHub hub(0ms);
  QSignalSpy spy(&hub, &FeedHub::documentChanged);
  hub.Update(Snapshot(1), FeedHub::Reason::Change);
  hub.Update(Snapshot(1), FeedHub::Reason::Change);
  hub.Update(Snapshot(1), FeedHub::Reason::Tick);
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(hub.Sequence(), 1u);
  hub.Update(Snapshot(2), FeedHub::Reason::Change);
  ASSERT_EQ(spy.count(), 2);
  EXPECT_EQ(hub.Sequence(), 2u);
  EXPECT_EQ(spy.at(1).at(0).toByteArray(), hub.Document());
  EXPECT_EQ(hub.Document(), BuildStateDocument(Snapshot(2), 2));
}

// While the clock runs, every tick publishes, changed or not.
TEST(FeedHubTest, TicksPublishWhileRunning) {
  FeedHub hub(0ms);
  QSignalSpy spy(&hub, &FeedHub::documentChanged);
  hub.Update(Snapshot(0, true), FeedHub::Reason::Tick);
  hub.Update(Snapshot(0, true), FeedHub::Reason::Tick);
  hub.Update(Snapshot(0, true), FeedHub::Reason::Tick);
  EXPECT_EQ(spy.count(), 3);
}

// Changes inside the interval wait for its end, and only the newest of them
// is built and published.
TEST(FeedHubTest, BurstInsideTheIntervalPublishesTheNewestOnce) {
  FeedHub hub(1000ms);
  QSignalSpy spy(&hub, &FeedHub::documentChanged);
  hub.Update(Snapshot(1), FeedHub::Reason::Change);
  ASSERT_EQ(spy.count(), 1);
  for (int score = 2; score <= 10; ++score) hub.Update(Snapshot(score), FeedHub::Reason::Change);
  EXPECT_EQ(spy.count(), 1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return spy.count() == 2; }, 10000));
  EXPECT_EQ(hub.Document(), BuildStateDocument(Snapshot(10), 2));
  QTest::qWait(50);
  EXPECT_EQ(spy.count(), 2);
}

}  // namespace
