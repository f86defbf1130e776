#include "journal/journal_writer.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "match/match_file.h"
#include "match/test_work_folder.h"

namespace {

using namespace std::chrono_literals;

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool IsTemporary(const std::string& name) { return name.rfind(kJournalTempPrefix, 0) == 0; }

int CountTemporaries(const std::string& folder) {
  const auto names = FolderEntries(folder);
  return static_cast<int>(std::count_if(names.begin(), names.end(), IsTemporary));
}

bool IsFolder(int fd) {
  struct stat info {};
  return fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
}

// The first flush of a file blocks until the test opens the gate, so that the
// test knows a write is in progress while it submits more.
class SyncGate {
 public:
  int Sync(int fd) {
    std::unique_lock lock(m_mutex);
    if (!m_open && !IsFolder(fd)) {
      m_entered = true;
      m_changed.notify_all();
      m_changed.wait(lock, [&] { return m_open; });
    }
    return fsync(fd);
  }
  void WaitUntilEntered() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_entered; });
  }
  void Open() {
    {
      std::lock_guard lock(m_mutex);
      m_open = true;
    }
    m_changed.notify_all();
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_entered = false;
  bool m_open = false;
};

std::function<int(int)> SlowSync(std::chrono::milliseconds delay) {
  return [delay](int fd) {
    std::this_thread::sleep_for(delay);
    return fsync(fd);
  };
}

class JournalWriterTest : public ::testing::Test {
 protected:
  // A state that tells the n-th change from every other.
  MatchState& StateNumber(int n) {
    SetTeamName(m_state.team1, "Team " + std::to_string(n));
    m_state.score1 = n;
    return m_state;
  }

  std::string Path(const char* name) const { return m_folder.Path() + "/" + name; }
  JournalRead ReadBack() const { return ReadJournal(Path(kJournalFileName)); }

  TestWorkFolder m_folder;
  MatchState m_state{};
};

// A submitted state lands in the journal with its start count, its sequence
// number and the wall-clock time it was submitted at.
TEST_F(JournalWriterTest, SubmittedStateLandsWithItsStamp) {
  JournalWriter writer(m_folder.Path());
  StateNumber(7).runFlag = 1;
  const auto before = std::chrono::system_clock::now();
  writer.Submit(m_state, 1797320000);
  const auto after = std::chrono::system_clock::now();
  ASSERT_TRUE(writer.Flush());

  const JournalRead read = ReadBack();
  ASSERT_TRUE(read.entry.has_value()) << JournalFaultName(read.fault);
  EXPECT_EQ(read.entry->state, ImageOfState(m_state));
  EXPECT_EQ(read.entry->startCount, 1797320000);
  EXPECT_EQ(read.entry->sequence, 1u);
  const auto stamped =
      std::chrono::system_clock::time_point(std::chrono::seconds(read.entry->wallSeconds) +
                                            std::chrono::milliseconds(read.entry->wallMillis));
  EXPECT_GE(stamped, std::chrono::floor<std::chrono::milliseconds>(before));
  EXPECT_LE(stamped, after);
  EXPECT_LT(read.entry->wallMillis, 1000u);

  writer.Submit(StateNumber(8), 0);
  ASSERT_TRUE(writer.Flush());
  EXPECT_EQ(ReadBack().entry->sequence, 2u);
  EXPECT_EQ(writer.WriteCount(), 2u);
  EXPECT_EQ(CountTemporaries(m_folder.Path()), 0);
}

// Fifty changes made while one write is on its way become one more write, of
// the newest state.
TEST_F(JournalWriterTest, BurstOfChangesCoalesces) {
  SyncGate gate;
  JournalWriter writer(m_folder.Path(), {[&](int fd) { return gate.Sync(fd); }, {}});
  writer.Submit(StateNumber(1), 0);
  gate.WaitUntilEntered();
  for (int n = 2; n <= 50; ++n) writer.Submit(StateNumber(n), 0);
  gate.Open();
  ASSERT_TRUE(writer.Flush());

  EXPECT_EQ(writer.WriteCount(), 2u);
  const JournalRead read = ReadBack();
  ASSERT_TRUE(read.entry.has_value());
  EXPECT_EQ(read.entry->sequence, 50u);
  EXPECT_EQ(read.entry->state, ImageOfState(StateNumber(50)));
}

// With a disk whose every flush takes 200 ms, submitting stays a matter of
// copying, and the newest state still lands. The longest submit is printed, not
// judged: speed is the benchmark's business.
TEST_F(JournalWriterTest, SlowDiskDoesNotHoldUpSubmit) {
  JournalWriter writer(m_folder.Path(), {SlowSync(200ms), {}});
  auto longest = std::chrono::steady_clock::duration::zero();
  for (int n = 1; n <= 50; ++n) {
    const auto start = std::chrono::steady_clock::now();
    writer.Submit(StateNumber(n), n);
    longest = std::max(longest, std::chrono::steady_clock::now() - start);
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_TRUE(writer.Flush());

  const JournalRead read = ReadBack();
  ASSERT_TRUE(read.entry.has_value());
  EXPECT_EQ(read.entry->sequence, 50u);
  EXPECT_EQ(read.entry->state, ImageOfState(StateNumber(50)));
  EXPECT_EQ(read.entry->startCount, 50);
  EXPECT_LT(writer.WriteCount(), 50u);
  std::printf("[   INFO   ] 200 ms fsync: longest Submit %.1f us, %llu writes for 50 changes\n",
              std::chrono::duration<double, std::micro>(longest).count(),
              static_cast<unsigned long long>(writer.WriteCount()));
}

// Remove while writes are still queued leaves neither a journal nor a
// temporary file; a change after it starts a new journal.
TEST_F(JournalWriterTest, RemoveAfterPendingWritesLeavesNothing) {
  JournalWriter writer(m_folder.Path(), {SlowSync(50ms), {}});
  EXPECT_TRUE(writer.Remove());  // nothing there yet
  for (int n = 1; n <= 5; ++n) writer.Submit(StateNumber(n), 0);
  ASSERT_TRUE(writer.Remove());

  EXPECT_EQ(FolderEntries(m_folder.Path()), std::vector<std::string>{});
  EXPECT_EQ(ReadBack().fault, JournalFault::Missing);

  writer.Submit(StateNumber(6), 0);
  ASSERT_TRUE(writer.Flush());
  EXPECT_EQ(ReadBack().entry->state, ImageOfState(StateNumber(6)));
}

// Ending the writer writes the state it still holds.
TEST_F(JournalWriterTest, EndingWritesThePendingState) {
  {
    JournalWriter writer(m_folder.Path(), {SlowSync(50ms), {}});
    writer.Submit(StateNumber(1), 0);
    writer.Submit(StateNumber(2), 0);
  }
  const JournalRead read = ReadBack();
  ASSERT_TRUE(read.entry.has_value());
  EXPECT_EQ(read.entry->state, ImageOfState(StateNumber(2)));
  EXPECT_EQ(CountTemporaries(m_folder.Path()), 0);
}

// A failing disk is reported (once per change of health), never thrown; a
// failure before the rename keeps the previous journal whole, and writing
// resumes when the disk recovers.
TEST_F(JournalWriterTest, WriteFailuresAreReported) {
  struct Case {
    const char* what;
    bool failFolder;  // the folder's flush fails, else the file's
    JournalStep step;
    uint64_t sequenceLeft;  // on disk after the failed writes
  };
  const Case cases[] = {
      {"file fsync", false, JournalStep::SyncFile, 1},
      {"folder fsync", true, JournalStep::SyncFolder, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove((m_folder.Path() + "/" + kJournalFileName).c_str());
    std::atomic<bool> failing{false};
    std::mutex reportedMutex;
    std::vector<JournalWriteStatus> reported;
    JournalWriterOptions options;
    options.sync = [&](int fd) {
      if (failing && IsFolder(fd) == c.failFolder) {
        errno = EIO;
        return -1;
      }
      return fsync(fd);
    };
    options.onStatusChange = [&](const JournalWriteStatus& status) {
      std::lock_guard lock(reportedMutex);
      reported.push_back(status);
    };
    JournalWriter writer(m_folder.Path(), options);

    writer.Submit(StateNumber(1), 0);
    ASSERT_TRUE(writer.Flush());
    failing = true;
    writer.Submit(StateNumber(2), 0);
    EXPECT_FALSE(writer.Flush());
    writer.Submit(StateNumber(3), 0);
    EXPECT_FALSE(writer.Flush());
    const JournalWriteStatus failed{false, c.step, EIO};
    EXPECT_EQ(writer.Status(), failed);
    EXPECT_EQ(ReadBack().entry->sequence, c.sequenceLeft);
    EXPECT_EQ(CountTemporaries(m_folder.Path()), 0);

    failing = false;
    writer.Submit(StateNumber(4), 0);
    EXPECT_TRUE(writer.Flush());
    EXPECT_EQ(ReadBack().entry->sequence, 4u);
    EXPECT_TRUE(writer.Status().ok);

    std::lock_guard lock(reportedMutex);
    EXPECT_EQ(reported, (std::vector<JournalWriteStatus>{failed, JournalWriteStatus{}}));
  }
}

// A folder that disappeared fails at the first step, with its errno.
TEST_F(JournalWriterTest, GoneFolderFailsToCreate) {
  const std::string folder = m_folder.Path() + "/gone";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  JournalWriter writer(folder);
  ASSERT_EQ(rmdir(folder.c_str()), 0);
  writer.Submit(StateNumber(1), 0);
  EXPECT_FALSE(writer.Flush());
  EXPECT_EQ(writer.Status(), (JournalWriteStatus{false, JournalStep::CreateTemp, ENOENT}));
}

// A writer killed outright at any moment leaves a journal that reads whole,
// never torn, holding at least the newest state it had confirmed on disk.
TEST_F(JournalWriterTest, KilledWriterLeavesAWholeJournal) {
  std::mt19937 random(20261215);
  for (int cycle = 0; cycle < 30; ++cycle) {
    SCOPED_TRACE(cycle);
    int confirmed[2];
    ASSERT_EQ(pipe(confirmed), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(confirmed[0]);
      JournalWriter writer(m_folder.Path());
      for (uint64_t n = 1;; ++n) {
        writer.Submit(StateNumber(static_cast<int>(n)), 0);
        if (n % 3 == 0) {
          if (!writer.Flush()) _exit(1);
          if (write(confirmed[1], &n, sizeof n) != sizeof n) _exit(1);
        }
      }
    }
    close(confirmed[1]);
    uint64_t first = 0;
    ASSERT_EQ(read(confirmed[0], &first, sizeof first), static_cast<ssize_t>(sizeof first));
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 30000));
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    uint64_t last = first;
    for (uint64_t n; read(confirmed[0], &n, sizeof n) == static_cast<ssize_t>(sizeof n);) last = n;
    close(confirmed[0]);

    const JournalRead read = ReadBack();
    ASSERT_TRUE(read.entry.has_value()) << JournalFaultName(read.fault);
    EXPECT_GE(read.entry->sequence, last);
    EXPECT_EQ(read.entry->state, ImageOfState(StateNumber(static_cast<int>(read.entry->sequence))));
    RemoveJournalTemporaries(m_folder.Path());
    ASSERT_EQ(std::remove(Path(kJournalFileName).c_str()), 0);
  }
}

// Leftovers of interrupted writes are cleared; nothing else is touched.
TEST_F(JournalWriterTest, RemovesOnlyJournalTemporaries) {
  for (const char* name : {"KelvoSC.journal.tmp-a1B2c3", "KelvoSC.journal.tmp-zzzzzz",
                           "KelvoSC.journal", "KelvoSC.cfg", "KelvoSC.cfg.Ab12Cd", "kelvo.log"}) {
    WriteFile(name, Bytes{1});
  }
  EXPECT_EQ(RemoveJournalTemporaries(m_folder.Path()), 2);
  EXPECT_EQ(FolderEntries(m_folder.Path()),
            (std::vector<std::string>{"KelvoSC.cfg", "KelvoSC.cfg.Ab12Cd", "KelvoSC.journal",
                                      "kelvo.log"}));
}

}  // namespace
