#include "match/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace {

// As many links as the kernel follows in one path walk.
constexpr int kMaxLinkHops = 40;
constexpr std::string_view kTemporaryMark = ".tmp-";
constexpr std::string_view kUniquePart = "XXXXXX";

mode_t CreateMode(const std::string& path) {
  struct stat existing {};
  if (stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
    return existing.st_mode & 07777;
  }
  // umask can only be read by setting it; the files are written on the GUI
  // thread alone, and no other thread creates files.
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a save of `path` replaces: `path` itself, or the end of the chain of
// symbolic links that starts there, a relative link text read from the link's
// own folder. A missing end is a file to create. Nothing for a loop, a chain
// longer than the kernel would follow, or a link that cannot be read.
std::optional<std::string> FinalTarget(const std::string& path) {
  std::string current = path;
  for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
    struct stat info {};
    if (lstat(current.c_str(), &info) != 0) {
      if (errno == ENOENT) return current;
      return std::nullopt;
    }
    if (!S_ISLNK(info.st_mode)) return current;
    char text[PATH_MAX];
    const ssize_t length = readlink(current.c_str(), text, sizeof text);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof text) return std::nullopt;
    const std::string next(text, static_cast<std::size_t>(length));
    current = next.front() == '/' ? next : FolderOf(current) + "/" + next;
  }
  return std::nullopt;
}

// The user may replace a file that is missing (it is created) or writable.
bool MayReplace(const std::string& target) {
  return access(target.c_str(), W_OK) == 0 || errno == ENOENT;
}

// The prefix every temporary file of a save of `path` starts with.
std::string TemporaryPrefix(const std::string& path) {
  return "." + NameOf(path) + std::string(kTemporaryMark);
}

bool IsUniqueCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool IsTemporaryName(std::string_view name, std::string_view prefix) {
  if (name.size() != prefix.size() + kUniquePart.size() ||
      name.substr(0, prefix.size()) != prefix) {
    return false;
  }
  for (char c : name.substr(prefix.size())) {
    if (!IsUniqueCharacter(c)) return false;
  }
  return true;
}

// Makes the rename itself durable. A failure here no longer endangers either
// version of the file, so it is not reported.
void SyncFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

bool WriteFileAtomically(const char* path, const void* data, std::size_t size) {
  if (path == nullptr || *path == '\0') return false;
  const std::optional<std::string> target = FinalTarget(path);
  if (!target || !MayReplace(*target)) return false;
  const std::string folder = FolderOf(*target);
  std::string temp = folder + "/" + TemporaryPrefix(path) + std::string(kUniquePart);
  const int fd = mkstemp(temp.data());
  if (fd < 0) return false;

  bool ok = fchmod(fd, CreateMode(*target)) == 0;
  ok = ok && WriteAll(fd, data, size);
  ok = ok && fsync(fd) == 0;
  ok = (close(fd) == 0) && ok;
  ok = ok && std::rename(temp.c_str(), target->c_str()) == 0;
  if (!ok) {
    unlink(temp.c_str());
    return false;
  }
  SyncFolder(folder);
  return true;
}

int RemoveStaleTemporaries(const char* path) {
  if (path == nullptr || *path == '\0') return 0;
  const std::optional<std::string> target = FinalTarget(path);
  if (!target) return 0;
  DIR* folder = opendir(FolderOf(*target).c_str());
  if (folder == nullptr) return 0;
  const std::string prefix = TemporaryPrefix(path);
  const int folderFd = dirfd(folder);
  int removed = 0;
  while (const dirent* entry = readdir(folder)) {
    if (!IsTemporaryName(entry->d_name, prefix)) continue;
    struct stat info {};
    if (fstatat(folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(info.st_mode) || info.st_uid != geteuid()) continue;
    if (unlinkat(folderFd, entry->d_name, 0) == 0) ++removed;
  }
  closedir(folder);
  return removed;
}

bool WriteAll(int fd, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  while (size > 0) {
    const ssize_t written = write(fd, bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (written == 0) {
      errno = EIO;
      return false;
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}
