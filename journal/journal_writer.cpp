/*
 * Runs a worker thread that does all of the journal's disk work. The constructor starts the worker
 * in Run, which sleeps on m_wake until Submit fills the one-slot mailbox, Remove takes a ticket,
 * or the destructor sets m_stop. For each job it drops the mutex during the disk work, then
 * reports the status, advances the settled counters and wakes Flush and Remove through m_settled.
 * A write goes to a temporary file that is synced, closed, renamed over the journal and followed
 * by a folder sync. RemoveJournalTemporaries is a separate sweep of leftovers matched by name
 * prefix.
 */
#include "journal/journal_writer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <utility>

#include "journal/posix_files.h"

namespace {

JournalWriteStatus Failure(JournalStep step, int errorNumber) {
  return JournalWriteStatus{false, step, errorNumber};
}

void StampNow(JournalEntry& entry) {
  using namespace std::chrono;
  const auto sinceEpoch = duration_cast<milliseconds>(system_clock::now().time_since_epoch());
  // floor keeps the remainder in 0..999 even before the epoch: -1500 ms gives -2 seconds and 500
  // ms.
  const auto seconds = floor<std::chrono::seconds>(sinceEpoch);
  entry.wallSeconds = seconds.count();
  entry.wallMillis = static_cast<uint32_t>((sinceEpoch - seconds).count());
}

}  // namespace

// An empty folder becomes "." so that the temporary path and the folder sync both have a directory
// to use; m_folder is built before m_path by declaration order.
JournalWriter::JournalWriter(std::string folder, JournalWriterOptions options)
    : m_folder(folder.empty() ? std::string(".") : std::move(folder)),
      m_path(JoinPath(m_folder, kJournalFileName)),
      m_options(std::move(options)),
      m_worker(&JournalWriter::Run, this) {}

JournalWriter::~JournalWriter() {
  {
    std::lock_guard lock(m_mutex);
    m_stop = true;
  }
  m_wake.notify_one();
  m_worker.join();
}

void JournalWriter::Submit(const MatchState& state, int64_t startCount) {
  JournalEntry entry;
  entry.state = ImageOfState(state);
  entry.startCount = startCount;
  StampNow(entry);
  {
    std::lock_guard lock(m_mutex);
    // The sequence is taken under the lock, so numbers rise in mailbox order; an entry the worker
    // has not taken yet is overwritten here, which is how a burst of changes collapses into one
    // write.
    entry.sequence = ++m_submitted;
    m_pending = entry;
    m_hasPending = true;
  }
  m_wake.notify_one();
}

bool JournalWriter::Flush() {
  std::unique_lock lock(m_mutex);
  // Only states submitted before this call are waited for. The result is the outcome of the latest
  // write, which may be of a later state.
  const uint64_t target = m_submitted;
  m_settled.wait(lock, [&] { return m_settledSequence >= target; });
  return m_lastWriteOk;
}

bool JournalWriter::Remove() {
  std::unique_lock lock(m_mutex);
  if (m_hasPending) {
    // The dropped entry is marked settled so that a Flush waiting on it returns instead of
    // hanging.
    m_hasPending = false;
    m_settledSequence = m_pending.sequence;
    m_settled.notify_all();
  }
  const uint64_t ticket = ++m_removeRequested;
  m_wake.notify_one();
  m_settled.wait(lock, [&] { return m_removeDone >= ticket; });
  return m_removeOk;
}

JournalWriteStatus JournalWriter::Status() const {
  std::lock_guard lock(m_mutex);
  return m_status;
}

uint64_t JournalWriter::WriteCount() const {
  std::lock_guard lock(m_mutex);
  return m_writes;
}

void JournalWriter::Run() {
  std::unique_lock lock(m_mutex);
  for (;;) {
    m_wake.wait(lock, [&] { return m_hasPending || m_removeDone < m_removeRequested || m_stop; });
    // Removal goes first. A Submit made after a Remove is therefore written after the unlink and
    // starts a new journal.
    if (m_removeDone < m_removeRequested) {
      // One unlink answers every Remove ticket that queued up meanwhile.
      const uint64_t ticket = m_removeRequested;
      lock.unlock();
      const JournalWriteStatus status = RemoveJournal();
      lock.lock();
      Report(status, lock);
      m_removeDone = ticket;
      m_removeOk = status.ok;
      m_settled.notify_all();
      continue;
    }
    if (m_hasPending) {
      const JournalEntry entry = m_pending;
      m_hasPending = false;
      lock.unlock();
      const JournalWriteStatus status = WriteEntry(entry);
      lock.lock();
      if (status.ok) ++m_writes;
      Report(status, lock);
      // A Remove may have dropped newer states meanwhile: never step back.
      if (entry.sequence > m_settledSequence) m_settledSequence = entry.sequence;
      m_lastWriteOk = status.ok;
      m_settled.notify_all();
      continue;
    }
    if (m_stop) return;
  }
}

void JournalWriter::Report(const JournalWriteStatus& status, std::unique_lock<std::mutex>& lock) {
  const bool changed = !(status == m_status);
  m_status = status;
  if (changed && m_options.onStatusChange) {
    // Without the lock, so the observer may ask for the status; before the
    // waiters are released, so a Flush returns only after the observer knows.
    lock.unlock();
    m_options.onStatusChange(status);
    lock.lock();
  }
}

int JournalWriter::Sync(int fd) const { return m_options.sync ? m_options.sync(fd) : fsync(fd); }

JournalWriteStatus JournalWriter::SyncFolder() const {
  const int fd = open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Failure(JournalStep::SyncFolder, errno);
  const bool ok = Sync(fd) == 0;
  // errno is saved before close, which may overwrite it.
  const int error = errno;
  close(fd);
  return ok ? JournalWriteStatus{} : Failure(JournalStep::SyncFolder, error);
}

JournalWriteStatus JournalWriter::WriteEntry(const JournalEntry& entry) {
  const JournalImage image = EncodeJournal(entry);
  std::string temp = JoinPath(m_folder, std::string(kJournalTempPrefix) + "XXXXXX");
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return Failure(JournalStep::CreateTemp, errno);

  JournalWriteStatus status;
  if (!WriteAll(fd, image.data(), image.size())) {
    status = Failure(JournalStep::Write, errno);
  } else if (Sync(fd) != 0) {
    status = Failure(JournalStep::SyncFile, errno);
  }
  // A close failure is recorded only if no earlier step failed, so the first failing step is the
  // one reported.
  if (close(fd) != 0 && status.ok) status = Failure(JournalStep::Close, errno);
  // The rename comes only after the data is synced, so the journal is replaced only by a complete
  // file.
  if (status.ok && std::rename(temp.c_str(), m_path.c_str()) != 0) {
    status = Failure(JournalStep::Rename, errno);
  }
  if (!status.ok) {
    // After any failure the temporary is unlinked; after a successful rename its name no longer
    // exists.
    unlink(temp.c_str());
    return status;
  }
  return SyncFolder();
}

JournalWriteStatus JournalWriter::RemoveJournal() {
  if (unlink(m_path.c_str()) != 0) {
    // An already missing journal counts as success, since Remove reports whether any journal is
    // left.
    if (errno == ENOENT) return JournalWriteStatus{};
    return Failure(JournalStep::Remove, errno);
  }
  // The journal is gone for this run either way; a removal that a power cut
  // undoes leaves a journal older than KelvoSC.cfg, which is not recovered.
  (void)SyncFolder();
  return JournalWriteStatus{};
}

int RemoveJournalTemporaries(const std::string& folder) {
  const std::string base = folder.empty() ? std::string(".") : folder;
  DIR* dir = opendir(base.c_str());
  // A folder that cannot be opened yields 0; failed unlinks are not counted.
  if (dir == nullptr) return 0;
  const std::size_t prefixLength = std::strlen(kJournalTempPrefix);
  int removed = 0;
  while (const dirent* entry = readdir(dir)) {
    if (std::strncmp(entry->d_name, kJournalTempPrefix, prefixLength) != 0) continue;
    if (unlink(JoinPath(base, entry->d_name).c_str()) == 0) ++removed;
  }
  closedir(dir);
  return removed;
}
