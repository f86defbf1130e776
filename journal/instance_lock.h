#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

// Two programs in one folder would overwrite each other's files and fight over
// the panels, and the second would take the first one's live journal for the
// remains of a crash. The folder therefore belongs to one process at a time,
// marked by an exclusive flock on this file. The kernel drops the lock when its
// owner ends in any way (kill -9 included), so a crash never leaves the folder
// locked. The file itself stays; it holds the owner's process id for messages.
inline constexpr char kInstanceLockFileName[] = "kelvo.lock";

struct InstanceLockAttempt;

// Holds the folder's lock for as long as it lives. Move-only; the lock file is
// opened close-on-exec, so programs this process starts do not inherit it (a
// forked child that does not exec shares it, as flock works on the open file).
class InstanceLock {
 public:
  [[nodiscard]] static InstanceLockAttempt Acquire(const std::string& folder);

  InstanceLock(InstanceLock&& other) noexcept;
  InstanceLock& operator=(InstanceLock&& other) noexcept;
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  ~InstanceLock();

 private:
  explicit InstanceLock(int fd) : m_fd(fd) {}
  void Release();

  int m_fd = -1;  // owned; the lock lives with this open file
};

enum class InstanceLockOutcome {
  Acquired,     // this process owns the folder
  HeldByOther,  // a live process owns it
  Failed,       // the lock file could not be opened or locked
};

struct InstanceLockAttempt {
  InstanceLockOutcome outcome = InstanceLockOutcome::Failed;
  std::optional<InstanceLock> lock;  // set when Acquired
  pid_t ownerPid = 0;                // for HeldByOther: the owner's id, 0 if unknown
  int errorNumber = 0;               // for Failed: errno
};
