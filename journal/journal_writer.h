#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "journal/journal_record.h"
#include "match/match_state.h"

// The steps of a journal write, to say where one failed.
enum class JournalStep {
  None,
  CreateTemp,  // creating the temporary file
  Write,       // writing the record into it
  SyncFile,    // flushing it to the disk
  Close,
  Rename,      // putting it in place of the journal
  SyncFolder,  // making the rename itself durable
  Remove,      // removing the journal
};

// The health of journaling: ok, or the step and errno of the latest failure.
struct JournalWriteStatus {
  bool ok = true;
  JournalStep step = JournalStep::None;
  int errorNumber = 0;

  friend bool operator==(const JournalWriteStatus&, const JournalWriteStatus&) = default;
};

struct JournalWriterOptions {
  // Flushes a file or a folder to the disk: fsync unless replaced. Tests slow it
  // down or make it fail to stand in for a sick disk. Runs on the worker thread.
  std::function<int(int fd)> sync;
  // Told on the worker thread when journaling starts to fail, when the failure
  // changes, and when writes work again; not on every write, so a full disk
  // does not flood the event log. A Flush or Remove returns only after the
  // observer was told of its outcome. Must not call back into those two.
  std::function<void(const JournalWriteStatus&)> onStatusChange;
};

// Keeps the newest submitted match state in the journal file of a folder.
//
// The GUI thread submits every change; a worker thread does all the disk work.
// Submit only copies the state into a one-slot mailbox under a mutex that the
// worker holds only to take that copy, never across a disk operation, so the
// caller never waits on the disk. The worker writes whatever is newest when it
// gets to it: a burst of changes during one slow write becomes one more write.
//
// Each write goes to a temporary file that is flushed, renamed over the journal,
// and followed by a flush of the folder: a power cut leaves either the previous
// journal or the new one, whole.
class JournalWriter {
 public:
  explicit JournalWriter(std::string folder, JournalWriterOptions options = {});
  // Writes what is still pending, then ends the worker.
  ~JournalWriter();

  JournalWriter(const JournalWriter&) = delete;
  JournalWriter& operator=(const JournalWriter&) = delete;

  // Hands the state over for writing, stamped with the current wall-clock time
  // and the next sequence number. `startCount` is the clock's true start as a
  // seconds count, kept beside the record while the clock runs.
  void Submit(const MatchState& state, int64_t startCount);

  // Waits until the newest state submitted so far is on disk. False when its
  // write failed (the status says why). For the program's end and for tests.
  [[nodiscard]] bool Flush();

  // Removes the journal once the match state is safe in KelvoSC.cfg: waits for
  // a write in progress, drops a state not yet written (the save holds it), and
  // removes the file. True when no journal is left. A later Submit starts a new
  // journal.
  [[nodiscard]] bool Remove();

  [[nodiscard]] JournalWriteStatus Status() const;
  // Journal files written so far (renamed into place).
  [[nodiscard]] uint64_t WriteCount() const;
  [[nodiscard]] const std::string& Path() const { return m_path; }

 private:
  void Run();
  JournalWriteStatus WriteEntry(const JournalEntry& entry);
  JournalWriteStatus RemoveJournal();
  int Sync(int fd) const;
  JournalWriteStatus SyncFolder() const;
  // Records the outcome of a disk operation and tells the observer about a change.
  void Report(const JournalWriteStatus& status, std::unique_lock<std::mutex>& lock);

  const std::string m_folder;
  const std::string m_path;
  const JournalWriterOptions m_options;

  mutable std::mutex m_mutex;
  std::condition_variable m_wake;     // the worker waits for work
  std::condition_variable m_settled;  // Flush and Remove wait for the worker
  // The mailbox: the newest state not yet taken by the worker.
  JournalEntry m_pending;
  bool m_hasPending = false;
  uint64_t m_submitted = 0;  // sequence of the newest Submit
  // Every state up to this sequence has been written, failed or been dropped.
  uint64_t m_settledSequence = 0;
  bool m_lastWriteOk = true;
  uint64_t m_removeRequested = 0;  // tickets of Remove calls
  uint64_t m_removeDone = 0;
  bool m_removeOk = true;
  bool m_stop = false;
  JournalWriteStatus m_status;
  uint64_t m_writes = 0;

  std::thread m_worker;  // last: starts once everything above is built
};

// Removes the temporary files that interrupted writes left in `folder`. Only
// safe while this process owns the folder (see InstanceLock) and before its own
// writer starts. The count removed.
int RemoveJournalTemporaries(const std::string& folder);
