#include "app/termination_signals.h"

#include <QSignalSpy>
#include <QTest>
#include <csignal>

#include <gtest/gtest.h>

namespace {

// A SIGTERM, SIGINT, SIGHUP (the terminal closed) or SIGQUIT raised in the process arrives as
// `requested` on the event loop, carrying the signal number, and the process survives it.
TEST(TerminationSignalsTest, SignalsArriveOnTheEventLoop) {
  TerminationSignals termination;
  ASSERT_TRUE(termination.IsActive());
  QSignalSpy spy(&termination, &TerminationSignals::requested);

  for (int number : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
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
  const int numbers[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};
  struct sigaction before[4] = {};
  for (int i = 0; i < 4; ++i) ASSERT_EQ(sigaction(numbers[i], nullptr, &before[i]), 0);
  {
    TerminationSignals termination;
    ASSERT_TRUE(termination.IsActive());
    TerminationSignals second;
    EXPECT_FALSE(second.IsActive()) << "only one instance may own the handlers";
  }
  for (int i = 0; i < 4; ++i) {
    struct sigaction after = {};
    ASSERT_EQ(sigaction(numbers[i], nullptr, &after), 0);
    EXPECT_EQ(after.sa_handler, before[i].sa_handler) << numbers[i];
  }

  TerminationSignals again;
  EXPECT_TRUE(again.IsActive());
}

}  // namespace
