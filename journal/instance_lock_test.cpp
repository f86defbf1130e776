#include "journal/instance_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "match/test_work_folder.h"

namespace {

class InstanceLockTest : public ::testing::Test {
 protected:
  TestWorkFolder m_folder;
};

// A second lock on the same folder is refused while the first lives, naming
// its owner, and granted once the first is gone.
TEST_F(InstanceLockTest, SecondOwnerIsRefusedWhileTheFirstLives) {
  InstanceLockAttempt first = InstanceLock::Acquire(m_folder.Path());
  ASSERT_EQ(first.outcome, InstanceLockOutcome::Acquired);
  ASSERT_TRUE(first.lock.has_value());

  const InstanceLockAttempt second = InstanceLock::Acquire(m_folder.Path());
  EXPECT_EQ(second.outcome, InstanceLockOutcome::HeldByOther);
  EXPECT_FALSE(second.lock.has_value());
  EXPECT_EQ(second.ownerPid, getpid());

  {
    // Moving the lock keeps it held; its end releases it.
    const InstanceLock moved = std::move(*first.lock);
    first.lock.reset();
    EXPECT_EQ(InstanceLock::Acquire(m_folder.Path()).outcome, InstanceLockOutcome::HeldByOther);
  }
  EXPECT_EQ(InstanceLock::Acquire(m_folder.Path()).outcome, InstanceLockOutcome::Acquired);
}

// A lock held by another live process refuses this one; when that process
// is killed outright, the folder is free again.
TEST_F(InstanceLockTest, LiveProcessHoldsAndKilledProcessReleases) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    InstanceLockAttempt attempt = InstanceLock::Acquire(m_folder.Path());
    const char answer = attempt.outcome == InstanceLockOutcome::Acquired ? 'y' : 'n';
    (void)!write(ready[1], &answer, 1);
    for (;;) pause();
  }
  close(ready[1]);
  char answer = 0;
  ASSERT_EQ(read(ready[0], &answer, 1), 1);
  close(ready[0]);
  ASSERT_EQ(answer, 'y');

  const InstanceLockAttempt refused = InstanceLock::Acquire(m_folder.Path());
  EXPECT_EQ(refused.outcome, InstanceLockOutcome::HeldByOther);
  EXPECT_EQ(refused.ownerPid, child);

  ASSERT_EQ(kill(child, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  const InstanceLockAttempt granted = InstanceLock::Acquire(m_folder.Path());
  EXPECT_EQ(granted.outcome, InstanceLockOutcome::Acquired);
}

// A folder that does not exist is a failure with its errno, not a refusal.
TEST_F(InstanceLockTest, MissingFolderFails) {
  const InstanceLockAttempt attempt = InstanceLock::Acquire(m_folder.Path() + "/missing");
  EXPECT_EQ(attempt.outcome, InstanceLockOutcome::Failed);
  EXPECT_EQ(attempt.errorNumber, ENOENT);
  EXPECT_FALSE(attempt.lock.has_value());
}

}  // namespace
