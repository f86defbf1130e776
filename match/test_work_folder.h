#pragma once

// Test helper: a fresh temporary folder that is the working directory for the
// lifetime of the object, so the fixed file names of the loaders land in it.
// The previous working directory comes back and the folder is removed with
// everything in it on destruction.

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

class TestWorkFolder {
 public:
  TestWorkFolder() {
    char previous[4096];
    if (getcwd(previous, sizeof previous) == nullptr) throw std::runtime_error("getcwd");
    m_previous = previous;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kelvo-test-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    m_path = pattern;
    if (chdir(m_path.c_str()) != 0) throw std::runtime_error("chdir");
  }

  ~TestWorkFolder() {
    (void)chdir(m_previous.c_str());
    // A test may leave a folder read-only: open every folder up first.
    nftw(m_path.c_str(), &OpenUpFolder, 16, FTW_PHYS);
    nftw(m_path.c_str(), &RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
  }

  TestWorkFolder(const TestWorkFolder&) = delete;
  TestWorkFolder& operator=(const TestWorkFolder&) = delete;

  const std::string& Path() const { return m_path; }

 private:
  static int OpenUpFolder(const char* path, const struct stat*, int type, struct FTW*) {
    if (type == FTW_D || type == FTW_DNR) chmod(path, 0700);
    return 0;
  }

  static int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
    std::remove(path);
    return 0;
  }

  std::string m_previous;
  std::string m_path;
};

// Whole files and record images as bytes, for tests that compare them.
using Bytes = std::vector<unsigned char>;

inline Bytes ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const char* path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

template <typename Record>
Bytes ImageOf(const Record& record) {
  const auto* begin = reinterpret_cast<const unsigned char*>(&record);
  return Bytes(begin, begin + sizeof record);
}
