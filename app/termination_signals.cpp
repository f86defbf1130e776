#include "app/termination_signals.h"

#include <fcntl.h>
#include <unistd.h>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <iterator>

namespace {

// The pipe is process-wide because the handler can reach nothing else.
int g_pipe[2] = {-1, -1};
// A closed terminal (SIGHUP) and Ctrl+\ (SIGQUIT) end the program too: left to
// their default actions they would take the match with them unsaved.
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};
constexpr int kSignalCount = static_cast<int>(std::size(kSignals));
struct sigaction g_previous[kSignalCount];

void OnSignal(int signalNumber) {
  const int savedErrno = errno;
  const unsigned char byte = static_cast<unsigned char>(signalNumber);
  // A full pipe already holds a pending request; losing this byte is fine.
  [[maybe_unused]] ssize_t written = write(g_pipe[1], &byte, 1);
  errno = savedErrno;
}

bool MakePipe() {
  if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    g_pipe[0] = g_pipe[1] = -1;
    return false;
  }
  return true;
}

// Puts back the handlers of the first `count` signals.
void RestoreHandlers(int count) {
  for (int i = 0; i < count; ++i) sigaction(kSignals[i], &g_previous[i], nullptr);
}

void ClosePipe() {
  for (int& fd : g_pipe) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
  if (g_pipe[0] >= 0 || !MakePipe()) return;

  m_notifier = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
  connect(m_notifier.get(), &QSocketNotifier::activated, this, &TerminationSignals::Drain);

  struct sigaction action = {};
  action.sa_handler = &OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < kSignalCount; ++i) {
    if (sigaction(kSignals[i], &action, &g_previous[i]) == 0) continue;
    RestoreHandlers(i);
    m_notifier.reset();
    ClosePipe();
    return;
  }
  m_active = true;
}

TerminationSignals::~TerminationSignals() {
  if (!m_active) return;
  RestoreHandlers(kSignalCount);
  m_notifier.reset();
  ClosePipe();
}

void TerminationSignals::Drain() {
  unsigned char bytes[16];
  int last = 0;
  ssize_t n;
  while ((n = read(g_pipe[0], bytes, sizeof bytes)) > 0) last = bytes[n - 1];
  if (last != 0) emit requested(last);
}
