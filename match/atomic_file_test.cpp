#include "match/atomic_file.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "match/test_work_folder.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::set<std::string> FolderEntries(const std::string& folder) {
  std::set<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.insert(name);
    }
    closedir(dir);
  }
  return names;
}

// Limits the size of files this process may write, for the life of the
// object; writes beyond it fail with EFBIG instead of raising SIGXFSZ. Unlike
// folder permissions this also stops a process running as root.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &m_saved);
    m_savedHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = m_saved;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &m_saved);
    std::signal(SIGXFSZ, m_savedHandler);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit m_saved{};
  void (*m_savedHandler)(int) = nullptr;
};

class AtomicFileTest : public ::testing::Test {
 protected:
  TestWorkFolder m_folder;
  const std::string m_old = "previous content";
  const std::string m_new = std::string(300, 'n');
};

// A fresh file gets exactly the bytes, and nothing else is left in the folder.
TEST_F(AtomicFileTest, CreatesFileWithExactBytes) {
  const std::string bytes("a\0b\xff", 4);
  ASSERT_TRUE(WriteFileAtomically("target.cfg", bytes.data(), bytes.size()));
  EXPECT_EQ(ReadFile("target.cfg"), bytes);
  EXPECT_EQ(FolderEntries("."), std::set<std::string>{"target.cfg"});
}

// A longer file is replaced whole, not overwritten in place: no tail survives.
TEST_F(AtomicFileTest, ReplacesLongerFileWhole) {
  WriteFile("target.cfg", std::string(1000, 'x'));
  ASSERT_TRUE(WriteFileAtomically("target.cfg", m_new.data(), m_new.size()));
  EXPECT_EQ(ReadFile("target.cfg"), m_new);
  EXPECT_EQ(FolderEntries("."), std::set<std::string>{"target.cfg"});
}

// The replacement keeps the permission bits of the file it replaces.
TEST_F(AtomicFileTest, KeepsPermissionsOfReplacedFile) {
  WriteFile("target.cfg", m_old);
  ASSERT_EQ(chmod("target.cfg", 0640), 0);
  ASSERT_TRUE(WriteFileAtomically("target.cfg", m_new.data(), m_new.size()));
  struct stat info {};
  ASSERT_EQ(stat("target.cfg", &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// A path with a folder part writes into that folder.
TEST_F(AtomicFileTest, WritesIntoSubfolder) {
  ASSERT_EQ(mkdir("sub", 0700), 0);
  ASSERT_TRUE(WriteFileAtomically("sub/target.cfg", m_new.data(), m_new.size()));
  EXPECT_EQ(ReadFile("sub/target.cfg"), m_new);
  EXPECT_EQ(FolderEntries("sub"), std::set<std::string>{"target.cfg"});
}

// A write that fails half way (the disk refuses more bytes) leaves the previous
// file whole and no temporary file behind.
TEST_F(AtomicFileTest, FailedWriteKeepsPreviousFile) {
  WriteFile("target.cfg", m_old);
  {
    FileSizeLimit limit(100);
    EXPECT_FALSE(WriteFileAtomically("target.cfg", m_new.data(), m_new.size()));
  }
  EXPECT_EQ(ReadFile("target.cfg"), m_old);
  EXPECT_EQ(FolderEntries("."), std::set<std::string>{"target.cfg"});
}

// A target that cannot be replaced (a folder with content) fails the save and
// leaves the folder and its content untouched, even for root.
TEST_F(AtomicFileTest, FailedRenameLeavesTargetAndNoTemporary) {
  ASSERT_EQ(mkdir("target.cfg", 0700), 0);
  WriteFile("target.cfg/inner", m_old);
  EXPECT_FALSE(WriteFileAtomically("target.cfg", m_new.data(), m_new.size()));
  EXPECT_EQ(ReadFile("target.cfg/inner"), m_old);
  EXPECT_EQ(FolderEntries("."), std::set<std::string>{"target.cfg"});
}

// A folder the program may not write into fails the save and keeps the old file.
TEST_F(AtomicFileTest, ReadOnlyFolderKeepsPreviousFile) {
  if (geteuid() == 0) GTEST_SKIP() << "folder permissions do not stop root";
  WriteFile("target.cfg", m_old);
  ASSERT_EQ(chmod(".", 0555), 0);
  EXPECT_FALSE(WriteFileAtomically("target.cfg", m_new.data(), m_new.size()));
  ASSERT_EQ(chmod(".", 0700), 0);
  EXPECT_EQ(ReadFile("target.cfg"), m_old);
  EXPECT_EQ(FolderEntries("."), std::set<std::string>{"target.cfg"});
}

// A missing folder is a plain failure.
TEST_F(AtomicFileTest, MissingFolderFails) {
  EXPECT_FALSE(WriteFileAtomically("no/such/target.cfg", m_new.data(), m_new.size()));
}

}  // namespace
