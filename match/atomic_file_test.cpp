#include "match/atomic_file.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "match/file_size_limit.h"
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

// Every path below `folder` (itself excluded), without following links.
std::set<std::string> TreeEntries(const std::string& folder) {
  std::set<std::string> paths;
  for (const std::string& name : FolderEntries(folder)) {
    const std::string path = folder == "." ? name : folder + "/" + name;
    paths.insert(path);
    struct stat info {};
    if (lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) paths.merge(TreeEntries(path));
  }
  return paths;
}

std::string LinkText(const std::string& path) {
  char text[4096];
  const ssize_t length = readlink(path.c_str(), text, sizeof text);
  return length < 0 ? std::string() : std::string(text, static_cast<std::size_t>(length));
}

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

mode_t DefaultCreateMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Runs `body` in a child process, which ends with body's result as its exit
// code; returns the child's status as waitpid reports it.
template <typename Body>
int StatusOfChild(Body body) {
  const pid_t child = fork();
  if (child == 0) _exit(body());
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

// An ordinary user, for what root would be allowed anyway.
constexpr uid_t kOtherUser = 65534;

// Turns the child process into an ordinary user when it runs as root, since
// root may write any file whatever its permission bits say.
bool BecomeOrdinaryUser() {
  if (geteuid() != 0) return true;
  return setgid(kOtherUser) == 0 && setuid(kOtherUser) == 0;
}

// ".<file>.tmp-" and six letters or digits.
bool NamedAsTemporaryOf(const std::string& name, const std::string& file) {
  const std::string prefix = "." + file + ".tmp-";
  return name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0 &&
         std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                     [](unsigned char c) { return std::isalnum(c) != 0; });
}

struct Link {
  std::string at;
  std::string text;
};

void MakeLinks(const std::vector<Link>& links) {
  for (const Link& link : links)
    ASSERT_EQ(symlink(link.text.c_str(), link.at.c_str()), 0) << link.at;
}

void ExpectLinksKept(const std::vector<Link>& links) {
  for (const Link& link : links)
    EXPECT_EQ(LinkText(link.at), link.text) << link.at << " is no longer that link";
}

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

// A save through a symbolic link, or a chain of them, replaces the file the
// chain ends at, with that file's permission bits, and leaves every link as it
// was; no temporary file is left anywhere.
TEST_F(AtomicFileTest, SaveThroughLinksReplacesTheirFinalTarget) {
  struct Case {
    const char* what;
    std::vector<Link> links;
    const char* savePath;
    const char* finalTarget;
  };
  // clang-format off
  const Case cases[] = {
      {"link beside its target", {{"KelvoSC.cfg", "real.cfg"}}, "KelvoSC.cfg", "real.cfg"},
      {"chain into a subfolder", {{"KelvoSC.cfg", "hop.cfg"}, {"hop.cfg", "data/real.cfg"}}, "KelvoSC.cfg",
       "data/real.cfg"},
      {"link in a subfolder, read from there", {{"sub/KelvoSC.cfg", "../data/real.cfg"}}, "sub/KelvoSC.cfg",
       "data/real.cfg"},
      {"relative text of a link in another folder", {{"KelvoSC.cfg", "sub/hop.cfg"}, {"sub/hop.cfg", "../data/real.cfg"}},
       "KelvoSC.cfg", "data/real.cfg"},
      // An absolute text is taken below the case's own folder.
      {"absolute link", {{"KelvoSC.cfg", "/data/real.cfg"}}, "KelvoSC.cfg", "data/real.cfg"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestWorkFolder caseFolder;
    std::vector<Link> links = c.links;
    for (Link& link : links) {
      if (link.text.front() == '/') link.text = caseFolder.Path() + link.text;
    }
    ASSERT_EQ(mkdir("sub", 0700), 0);
    ASSERT_EQ(mkdir("data", 0700), 0);
    WriteFile(c.finalTarget, m_old);
    ASSERT_EQ(chmod(c.finalTarget, 0640), 0);
    MakeLinks(links);
    const std::set<std::string> before = TreeEntries(".");

    ASSERT_TRUE(WriteFileAtomically(c.savePath, m_new.data(), m_new.size()));
    EXPECT_EQ(ReadFile(c.finalTarget), m_new);
    EXPECT_EQ(ModeOf(c.finalTarget), 0640u);
    ExpectLinksKept(links);
    EXPECT_EQ(TreeEntries("."), before);
  }
}

// A chain that ends at a missing file in a folder that exists creates that
// file; one that ends in a missing folder, or goes round in a loop, is a failed
// save that creates nothing. The links stay either way.
TEST_F(AtomicFileTest, LinksThatEndNowhere) {
  struct Case {
    const char* what;
    std::vector<Link> links;
    bool saved;
    const char* created;  // the file the save creates, if any
  };
  // clang-format off
  const Case cases[] = {
      {"dangling into an existing folder", {{"KelvoSC.cfg", "data/new.cfg"}}, true, "data/new.cfg"},
      {"dangling at the end of a chain", {{"KelvoSC.cfg", "hop.cfg"}, {"hop.cfg", "data/new.cfg"}}, true,
       "data/new.cfg"},
      {"dangling into a missing folder", {{"KelvoSC.cfg", "none/new.cfg"}}, false, nullptr},
      {"loop", {{"KelvoSC.cfg", "hop.cfg"}, {"hop.cfg", "KelvoSC.cfg"}}, false, nullptr},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestWorkFolder caseFolder;
    ASSERT_EQ(mkdir("data", 0700), 0);
    MakeLinks(c.links);
    std::set<std::string> expected = TreeEntries(".");
    if (c.created) expected.insert(c.created);

    EXPECT_EQ(WriteFileAtomically("KelvoSC.cfg", m_new.data(), m_new.size()), c.saved);
    if (c.created) {
      EXPECT_EQ(ReadFile(c.created), m_new);
      EXPECT_EQ(ModeOf(c.created), DefaultCreateMode());
    }
    ExpectLinksKept(c.links);
    EXPECT_EQ(TreeEntries("."), expected);
  }
}

// A file its owner has made read-only is a failed save that writes nothing,
// whether it is named directly or through a link, although the folder would
// let a rename replace it. Root may write any file, so as root the save runs
// in a child process that has become an ordinary user owning the folder.
TEST_F(AtomicFileTest, WriteProtectedFileIsFailedSave) {
  WriteFile("KelvoSC.cfg", m_old);
  ASSERT_EQ(chmod("KelvoSC.cfg", 0444), 0);
  ASSERT_EQ(symlink("KelvoSC.cfg", "link.cfg"), 0);
  if (geteuid() == 0) {
    ASSERT_EQ(chown(".", kOtherUser, kOtherUser), 0);
    ASSERT_EQ(chown("KelvoSC.cfg", kOtherUser, kOtherUser), 0);
    ASSERT_EQ(lchown("link.cfg", kOtherUser, kOtherUser), 0);
  }
  const std::string bytes = m_new;
  const int status = StatusOfChild([&bytes] {
    if (!BecomeOrdinaryUser()) return 100;
    const bool direct = WriteFileAtomically("KelvoSC.cfg", bytes.data(), bytes.size());
    const bool linked = WriteFileAtomically("link.cfg", bytes.data(), bytes.size());
    return (direct ? 1 : 0) | (linked ? 2 : 0);
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 100) << "could not become an ordinary user";
  EXPECT_EQ(WEXITSTATUS(status) & 1, 0) << "the file itself was replaced";
  EXPECT_EQ(WEXITSTATUS(status) & 2, 0) << "the file was replaced through the link";
  EXPECT_EQ(ReadFile("KelvoSC.cfg"), m_old);
  EXPECT_EQ(ModeOf("KelvoSC.cfg"), 0444u);
  EXPECT_EQ(LinkText("link.cfg"), "KelvoSC.cfg");
  EXPECT_EQ(FolderEntries("."), (std::set<std::string>{"KelvoSC.cfg", "link.cfg"}));
}

// A save killed half way leaves its temporary file beside the target under a
// name that says whose it is; removing stale temporaries at start takes it
// away and leaves the target as it was.
TEST_F(AtomicFileTest, TemporaryLeftByCrashIsRecognisedAndRemoved) {
  struct Case {
    const char* what;
    std::vector<Link> links;
    const char* target;
    const char* tempFolder;
  };
  const Case cases[] = {
      {"plain file", {}, "KelvoSC.cfg", "."},
      {"through a link", {{"KelvoSC.cfg", "data/real.cfg"}}, "data/real.cfg", "data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestWorkFolder caseFolder;
    ASSERT_EQ(mkdir("data", 0700), 0);
    WriteFile(c.target, m_old);
    MakeLinks(c.links);
    const std::set<std::string> before = FolderEntries(c.tempFolder);

    const std::string bytes = m_new;
    const int status = StatusOfChild([&bytes] {
      // The disk refuses the bytes beyond 100 with the signal that ends the
      // process: a crash in the middle of the write.
      std::signal(SIGXFSZ, SIG_DFL);
      rlimit noCore{0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      rlimit limit{};
      getrlimit(RLIMIT_FSIZE, &limit);
      limit.rlim_cur = 100;
      setrlimit(RLIMIT_FSIZE, &limit);
      return WriteFileAtomically("KelvoSC.cfg", bytes.data(), bytes.size()) ? 0 : 1;
    });
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(WTERMSIG(status), SIGXFSZ);

    std::set<std::string> left = FolderEntries(c.tempFolder);
    for (const std::string& name : before) left.erase(name);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(NamedAsTemporaryOf(*left.begin(), "KelvoSC.cfg")) << *left.begin();
    EXPECT_EQ(ReadFile(c.target), m_old);

    EXPECT_EQ(RemoveStaleTemporaries("KelvoSC.cfg"), 1);
    EXPECT_EQ(FolderEntries(c.tempFolder), before);
    EXPECT_EQ(ReadFile(c.target), m_old);
    ExpectLinksKept(c.links);
  }
}

// Removing stale temporaries touches regular files of this user named exactly
// as a save of that file names them, and nothing else.
TEST_F(AtomicFileTest, RemovesOnlyOurOwnTemporaries) {
  const char* const removed[] = {".KelvoSC.cfg.tmp-a1B2c3", ".KelvoSC.cfg.tmp-ZZZZZZ"};
  const char* const keptFiles[] = {
      "KelvoSC.cfg",
      ".KelvoSC.cfg.tmp-a1B2c",    // too short
      ".KelvoSC.cfg.tmp-a1B2c3d",  // too long
      ".KelvoSC.cfg.tmp-a1_2c3",   // not a letter or digit
      ".KelvoTCP.cfg.tmp-a1B2c3",  // the other file's
      "KelvoSC.cfg.tmp-a1B2c3",    // not hidden
      "KelvoSC.cfg.a1B2c3",        // not marked as a temporary
      ".KelvoSC.cfg.bak-a1B2c3",
      "precious",
  };
  for (const char* name : removed) WriteFile(name, m_old);
  for (const char* name : keptFiles) WriteFile(name, m_old);
  ASSERT_EQ(mkdir(".KelvoSC.cfg.tmp-dir123", 0700), 0);
  ASSERT_EQ(symlink("precious", ".KelvoSC.cfg.tmp-lnk123"), 0);
  std::set<std::string> expected(std::begin(keptFiles), std::end(keptFiles));
  expected.insert({".KelvoSC.cfg.tmp-dir123", ".KelvoSC.cfg.tmp-lnk123"});
  if (geteuid() == 0) {
    WriteFile(".KelvoSC.cfg.tmp-other1", m_old);
    ASSERT_EQ(chown(".KelvoSC.cfg.tmp-other1", kOtherUser, kOtherUser), 0);
    expected.insert(".KelvoSC.cfg.tmp-other1");  // another user's
  }

  EXPECT_EQ(RemoveStaleTemporaries("KelvoSC.cfg"), 2);
  EXPECT_EQ(FolderEntries("."), expected);
  EXPECT_EQ(ReadFile("precious"), m_old);
  EXPECT_EQ(RemoveStaleTemporaries("KelvoSC.cfg"), 0);
}

}  // namespace
