// What handing a document to the broker publisher costs the caller's thread
// (the GUI thread in the program), with the broker up, down (its port refuses)
// and frozen (connection open, nothing answered): it should stay at the cost of
// a short lock and, at most, one wake-up write. And how many documents reach a
// subscriber when the caller hands one over every millisecond: at most five a
// second go out, the newest winning.
#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <vector>

#include "broker/broker_publisher.h"
#include "broker/test_broker.h"

namespace {

enum class Broker { Up, Down, Frozen };

std::vector<QByteArray> Documents() {
  // About the size of the match document: names, scores, clock texts, panels.
  std::vector<QByteArray> documents;
  for (int n = 0; n < 64; ++n) {
    QByteArray document = "{\"version\":1,\"sequence\":" + QByteArray::number(n) +
                          ",\"team1\":\"Home\",\"team2\":\"Away\",\"score1\":3,\"score2\":2,";
    document += QByteArray(480, ' ') + "}";
    documents.push_back(document);
  }
  return documents;
}

BrokerSettings SettingsFor(const TestBroker& broker) {
  BrokerSettings settings;
  settings.host = QStringLiteral("127.0.0.1");
  settings.port = broker.Port();
  settings.topicPrefix = QStringLiteral("bench/court-1");
  return settings;
}

bool WaitStatus(const QStringList& statuses, const QString& start) {
  return QTest::qWaitFor([&] { return !statuses.isEmpty() && statuses.last().startsWith(start); },
                         kTestWaitLimitMs);
}

void BM_PublishState(benchmark::State& state, Broker condition) {
  if (TestBroker::Program().isEmpty()) {
    state.SkipWithError("the mosquitto program is missing");
    return;
  }
  TestBroker broker;
  if (condition != Broker::Down && !broker.Start()) {
    state.SkipWithError("the broker did not start");
    return;
  }
  QStringList statuses;
  BrokerPublisher publisher;
  QObject::connect(&publisher, &BrokerPublisher::StatusChanged, &publisher,
                   [&](const QString& text) { statuses << text; });
  publisher.Start(SettingsFor(broker));
  if (!WaitStatus(statuses, condition == Broker::Down ? "down: " : "connected")) {
    state.SkipWithError("the publisher did not reach the expected state");
    return;
  }
  if (condition == Broker::Frozen) {
    broker.Pause();
  }
  const std::vector<QByteArray> documents = Documents();
  size_t n = 0;
  for (auto _ : state) {
    publisher.PublishState(documents[n++ % documents.size()]);
  }
  broker.Resume();
}
BENCHMARK_CAPTURE(BM_PublishState, BrokerUp, Broker::Up);
BENCHMARK_CAPTURE(BM_PublishState, BrokerDown, Broker::Down);
BENCHMARK_CAPTURE(BM_PublishState, BrokerFrozen, Broker::Frozen);

// Two seconds of one document a millisecond; counts what the subscriber gets.
void BM_PublishesPerSecondUnderAStream(benchmark::State& state) {
  if (TestBroker::Program().isEmpty()) {
    state.SkipWithError("the mosquitto program is missing");
    return;
  }
  TestBroker broker;
  if (!broker.Start()) {
    state.SkipWithError("the broker did not start");
    return;
  }
  TestSubscriber subscriber(broker.Port(), "bench/court-1/state");
  QStringList statuses;
  BrokerPublisher publisher;
  QObject::connect(&publisher, &BrokerPublisher::StatusChanged, &publisher,
                   [&](const QString& text) { statuses << text; });
  publisher.Start(SettingsFor(broker));
  if (!subscriber.WaitSubscribed() || !WaitStatus(statuses, "connected")) {
    state.SkipWithError("no connection");
    return;
  }
  const std::vector<QByteArray> documents = Documents();
  constexpr int kStreamMs = 2000;
  size_t handedOver = 0;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < kStreamMs) {
      publisher.PublishState(documents[handedOver++ % documents.size()]);
      QTest::qWait(1);
    }
  }
  QTest::qWait(500);  // the last one in flight
  state.counters["handed_over"] = double(handedOver);
  state.counters["received"] = double(subscriber.Received().size());
}
BENCHMARK(BM_PublishesPerSecondUnderAStream)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
