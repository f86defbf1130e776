/*
 * Path joining and whole-file reads over POSIX descriptors: ReadWholeFile pulls a file in 64 KiB
 * blocks through ReadUpTo, which repeats read after interruptions and short counts until its block
 * is full or the file ends.
 */
#include "journal/posix_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string path;
  if (!folder.empty()) {
    path.append(folder);
    if (path.back() != '/') path += '/';
  }
  path.append(name);
  return path;
}

ssize_t ReadUpTo(int fd, void* data, std::size_t size) {
  auto* bytes = static_cast<unsigned char*>(data);
  std::size_t total = 0;
  while (total < size) {
    const ssize_t got = read(fd, bytes + total, size - total);
    if (got < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (got == 0) break;
    total += static_cast<std::size_t>(got);
  }
  return static_cast<ssize_t>(total);
}

bool ReadWholeFile(const std::string& path, std::string& content) {
  content.clear();
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ReadUpTo(fd, buffer, sizeof buffer);
    if (got < 0) {
      // close may change errno, so the read's error is saved and put back for the caller.
      const int error = errno;
      close(fd);
      errno = error;
      return false;
    }
    content.append(buffer, static_cast<std::size_t>(got));
    // ReadUpTo only returns short at end of file, so a short block ends the loop; an exactly full
    // last block costs one more read returning 0.
    if (static_cast<std::size_t>(got) < sizeof buffer) break;
  }
  close(fd);
  return true;
}
