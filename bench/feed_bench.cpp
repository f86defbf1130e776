// The live feed with 200 WebSocket clients on the loopback: how long a change
// takes from the window's hand-over to a client (p50, p99 over every client
// and change), and what the feed costs the GUI thread while the clock runs.
// The clients run on a thread of their own, as if they were other programs.
//
//   feed_bench [--clients N] [--changes N] [--seconds S]
// (options it does not know, such as the other benchmarks' filters, are ignored)

#include <sys/resource.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QHostAddress>
#include <QThread>
#include <QTimer>
#include <QWebSocket>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "feed/feed_hub.h"
#include "feed/feed_server.h"

namespace {

using Clock = std::chrono::steady_clock;

int Option(int argc, char** argv, const char* name, int fallback) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], name) == 0) return std::atoi(argv[i + 1]);
  return fallback;
}

double ThreadCpuSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// A document like the program's: both names, the clock, four panels' slots.
FeedSnapshot Snapshot(int64_t elapsed, bool running) {
  FeedSnapshot snapshot;
  snapshot.team1 = "HC Kom\xE8t Brno";
  snapshot.team2 = "Plze\xF2";
  snapshot.score1 = static_cast<int32_t>(elapsed % 7);
  snapshot.elapsedSeconds = elapsed;
  snapshot.running = running;
  snapshot.timeFormat = 1;
  FeedLinkState link;
  link.level = LinkLevel::Full;
  for (int panel = 1; panel <= 4; ++panel)
    link.panels.push_back({panel, 1, "10.0.0.10", 700, true});
  snapshot.link = link;
  return snapshot;
}

uint64_t SequenceOf(const QString& text) {
  const qsizetype at = text.indexOf(QStringLiteral("\"sequence\":"));
  return at < 0 ? 0 : text.mid(at + 11, 20).section(QLatin1Char(','), 0, 0).toULongLong();
}

// The clients, living on their own thread: the arrival time of each
// sequence number at each client.
class Clients : public QObject {
 public:
  Clients(int count, uint16_t port, int changes)
      : m_count(count), m_port(port), m_arrivals(static_cast<std::size_t>(count)) {
    for (auto& arrivals : m_arrivals) arrivals.resize(static_cast<std::size_t>(changes) + 2);
  }
  void Open() {
    for (int i = 0; i < m_count; ++i) {
      auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
      connect(socket, &QWebSocket::textMessageReceived, this, [this, i](const QString& text) {
        const auto now = Clock::now();
        const uint64_t sequence = SequenceOf(text);
        auto& arrivals = m_arrivals[static_cast<std::size_t>(i)];
        if (sequence < arrivals.size()) arrivals[sequence] = now;
        m_received.fetch_add(1);
      });
      socket->open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(m_port)));
    }
  }
  long Received() const { return m_received.load(); }
  const std::vector<std::vector<Clock::time_point>>& Arrivals() const { return m_arrivals; }

 private:
  const int m_count;
  const uint16_t m_port;
  std::vector<std::vector<Clock::time_point>> m_arrivals;
  std::atomic<long> m_received{0};
};

// Runs the event loop until done() holds, looking every millisecond, so the
// thread sleeps in between rather than spinning beside the clients' thread.
template <typename Done>
bool Wait(Done done, int timeoutMs) {
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  QEventLoop loop;
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, &loop, [&] {
    if (done() || Clock::now() > end) loop.quit();
  });
  look.start(1);
  if (!done()) loop.exec();
  return done();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int clientCount = Option(argc, argv, "--clients", 200);
  const int changes = Option(argc, argv, "--changes", 200);
  const int seconds = Option(argc, argv, "--seconds", 10);

  // Every change leaves at once for the latency; the program's own rate for the CPU.
  FeedHub hub(std::chrono::milliseconds(0));
  FeedServer server(hub);
  if (!server.Listen(QHostAddress::LocalHost, 0).isEmpty()) return 1;
  hub.Update(Snapshot(0, false), FeedHub::Reason::Change);

  QThread clientThread;
  Clients clients(clientCount, server.Port(), changes);
  clients.moveToThread(&clientThread);
  clientThread.start();
  QMetaObject::invokeMethod(&clients, [&clients] { clients.Open(); });
  if (!Wait([&] { return clients.Received() >= clientCount; }, 120000)) {
    std::fprintf(stderr, "feed_bench: the clients did not connect\n");
    return 1;
  }

  std::vector<Clock::time_point> handedOver(static_cast<std::size_t>(changes) + 2);
  for (int change = 1; change <= changes; ++change) {
    const long before = clients.Received();
    handedOver[static_cast<std::size_t>(hub.Sequence() + 1)] = Clock::now();
    hub.Update(Snapshot(change, false), FeedHub::Reason::Change);
    if (!Wait([&] { return clients.Received() >= before + clientCount; }, 60000)) return 1;
    Wait([] { return false; }, 5);  // a pause between changes, as a match has
  }
  std::vector<double> latencies;
  for (const auto& arrivals : clients.Arrivals()) {
    for (int sequence = 2; sequence <= changes + 1; ++sequence) {
      const auto s = static_cast<std::size_t>(sequence);
      latencies.push_back(
          std::chrono::duration<double, std::micro>(arrivals[s] - handedOver[s]).count());
    }
  }
  std::sort(latencies.begin(), latencies.end());
  const auto percentile = [&](double p) {
    return latencies[static_cast<std::size_t>(p * static_cast<double>(latencies.size() - 1))];
  };
  std::printf(
      "feed: %d clients, %d changes: change -> client latency p50 %.0f us, p99 %.0f us, "
      "max %.0f us\n",
      clientCount, changes, percentile(0.5), percentile(0.99), latencies.back());

  // The running clock: the display tick hands the state over every 200 ms,
  // and each hand-over is published to every client.
  const long receivedBefore = clients.Received();
  const double threadBefore = ThreadCpuSeconds(RUSAGE_THREAD);
  const double processBefore = ThreadCpuSeconds(RUSAGE_SELF);
  const auto start = Clock::now();
  QTimer tick;
  int64_t elapsed = 0;
  QObject::connect(&tick, &QTimer::timeout, &tick, [&] {
    hub.Update(Snapshot(1000 + ++elapsed / 5, true), FeedHub::Reason::Tick);
  });
  tick.start(200);
  // A plain event loop: the thread sleeps between ticks, as the program's does.
  QEventLoop loop;
  QTimer::singleShot(std::chrono::seconds(seconds), &loop, &QEventLoop::quit);
  loop.exec();
  tick.stop();
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  const double thread = ThreadCpuSeconds(RUSAGE_THREAD) - threadBefore;
  const double process = ThreadCpuSeconds(RUSAGE_SELF) - processBefore;
  std::printf(
      "feed: running clock, %d clients, %.0f s: %ld documents delivered; GUI thread CPU "
      "%.2f %% (of one core), whole process with the clients %.2f %%\n",
      clientCount, wall, clients.Received() - receivedBefore, 100.0 * thread / wall,
      100.0 * process / wall);

  // The sockets go on their own thread, and the clients come home to be destroyed.
  QThread* home = QThread::currentThread();
  QMetaObject::invokeMethod(
      &clients,
      [&clients, home] {
        qDeleteAll(clients.findChildren<QWebSocket*>());
        clients.moveToThread(home);
      },
      Qt::BlockingQueuedConnection);
  clientThread.quit();
  clientThread.wait();
  return 0;
}
