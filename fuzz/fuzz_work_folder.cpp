#include "fuzz/fuzz_work_folder.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Strings and the argument array handed back to libFuzzer must live for the
// whole run.
std::vector<std::string>& KeptArguments() {
  static std::vector<std::string> kept;
  return kept;
}

std::string& WorkFolder() {
  static std::string folder;
  return folder;
}

// The folder holds only the input files the targets write.
void RemoveWorkFolder() {
  const std::string& folder = WorkFolder();
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") unlink((folder + "/" + name).c_str());
    }
    closedir(dir);
  }
  rmdir(folder.c_str());
}

void AnchorArguments(int* argc, char*** argv, const std::string& callerFolder) {
  std::vector<std::string>& kept = KeptArguments();
  bool hasArtifactPrefix = false;
  for (int i = 0; i < *argc; ++i) {
    std::string arg = (*argv)[i];
    if (arg.rfind("-artifact_prefix=", 0) == 0) hasArtifactPrefix = true;
    if (i > 0 && !arg.empty() && arg[0] != '-' && arg[0] != '/') arg = callerFolder + "/" + arg;
    kept.push_back(arg);
  }
  if (!hasArtifactPrefix) kept.push_back("-artifact_prefix=" + callerFolder + "/");

  static std::vector<char*> pointers;
  for (std::string& arg : kept) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  *argc = static_cast<int>(kept.size());
  *argv = pointers.data();
}

}  // namespace

void EnterFuzzWorkFolder(int* argc, char*** argv) {
  char caller[4096];
  if (getcwd(caller, sizeof caller) == nullptr) {
    std::perror("getcwd");
    std::abort();
  }
  AnchorArguments(argc, argv, caller);

  const char* tmp = std::getenv("TMPDIR");
  std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/kelvo-fuzz-XXXXXX";
  if (mkdtemp(folder.data()) == nullptr || chdir(folder.c_str()) != 0) {
    std::perror("fuzz work folder");
    std::abort();
  }
  WorkFolder() = folder;
  std::atexit(RemoveWorkFolder);
}

void WriteFuzzInput(const char* name, const uint8_t* data, std::size_t size) {
  // A fresh file each time: cutting an existing one to zero makes ext4 flush
  // it on close, which slows the run a hundredfold.
  std::remove(name);
  std::FILE* file = std::fopen(name, "wb");
  if (file == nullptr) std::abort();
  const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
  if (std::fclose(file) != 0 || !written) std::abort();
}
