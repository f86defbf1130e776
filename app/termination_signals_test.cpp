#include "app/termination_signals.h"

#include <QSignalSpy>
#include <QTest>
#include <csignal>

#include <gtest/gtest.h>

namespace {

// A SIGTERM or SIGINT raised in the process arrives as `requested` on the event
// loop, carrying the signal number, and the process survives it.
TEST(TerminationSignalsTest, SignalsArriveOnTheEventLoop) {
  TerminationSignals termination;
  ASSERT_TRUE(termination.IsActive());
  QSignalSpy spy(&termination, &TerminationSignals::requested);

  for (int number : {SIGTERM, SIGINT}) {
    spy.clear();
    ASSERT_EQ(raise(number), 0);
    EXPECT_EQ(spy.count(), 0) << "emitted inside the handler for " << number;
    ASSERT_TRUE(QTest::qWaitFor([&] { return spy.count() > 0; }, 5000)) << number;
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.front().at(0).toInt(), number);
  }
}

// The previous handlers come back when the object goes, so a second instance
// can take over.
TEST(TerminationSignalsTest, HandlersAreRestored) {
  struct sigaction before = {};
  ASSERT_EQ(sigaction(SIGTERM, nullptr, &before), 0);
  {
    TerminationSignals termination;
    ASSERT_TRUE(termination.IsActive());
    TerminationSignals second;
    EXPECT_FALSE(second.IsActive()) << "only one instance may own the handlers";
  }
  struct sigaction after = {};
  ASSERT_EQ(sigaction(SIGTERM, nullptr, &after), 0);
  EXPECT_EQ(after.sa_handler, before.sa_handler);

  TerminationSignals again;
  EXPECT_TRUE(again.IsActive());
}

}  // namespace
