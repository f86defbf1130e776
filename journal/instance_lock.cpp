/*
 * Claims a folder for one process. Acquire opens or creates the lock file and takes a non-blocking
 * exclusive flock on it; once it holds the lock, it writes its own process id into the file for
 * others' messages. The open descriptor is the lock itself, so an InstanceLock owns it, hands it
 * on when moved and closes it on Release.
 */
#include "journal/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "journal/posix_files.h"

namespace {

int LockExclusive(int fd) {
  int result;
  do {
    // LOCK_NB makes a held lock fail at once with EWOULDBLOCK instead of waiting; only an
    // interruption by a signal is retried.
    result = flock(fd, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  return result;
}

// The owner writes its id right after taking the lock; a reader in between
// finds nothing and reports the owner as unknown.
pid_t ReadOwner(int fd) {
  char text[32] = {};
  if (pread(fd, text, sizeof text - 1, 0) <= 0) return 0;
  const long pid = std::strtol(text, nullptr, 10);
  return pid > 0 ? static_cast<pid_t>(pid) : 0;
}

void WriteOwner(int fd) {
  char text[32];
  const int length = std::snprintf(text, sizeof text, "%ld\n", static_cast<long>(getpid()));
  // Only informative: the lock itself is the flock.
  if (ftruncate(fd, 0) == 0) (void)!pwrite(fd, text, static_cast<std::size_t>(length), 0);
}

}  // namespace

InstanceLockAttempt InstanceLock::Acquire(const std::string& folder) {
  InstanceLockAttempt attempt;
  const std::string path = JoinPath(folder, kInstanceLockFileName);
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    attempt.errorNumber = errno;
    return attempt;
  }
  if (LockExclusive(fd) != 0) {
    // A second Acquire in this same process is refused here too, since flock conflicts between
    // separate opens of the file.
    if (errno == EWOULDBLOCK) {
      attempt.outcome = InstanceLockOutcome::HeldByOther;
      attempt.ownerPid = ReadOwner(fd);
    } else {
      attempt.errorNumber = errno;
    }
    close(fd);
    return attempt;
  }
  WriteOwner(fd);
  attempt.outcome = InstanceLockOutcome::Acquired;
  attempt.lock.emplace(InstanceLock(fd));
  return attempt;
}

InstanceLock::InstanceLock(InstanceLock&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
  if (this != &other) {
    Release();
    // The moved-from lock keeps -1, so its destructor closes nothing.
    m_fd = std::exchange(other.m_fd, -1);
  }
  return *this;
}

InstanceLock::~InstanceLock() { Release(); }

void InstanceLock::Release() {
  if (m_fd >= 0) close(m_fd);
  m_fd = -1;
}
