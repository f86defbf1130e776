#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "match/atomic_file.h"

// Small POSIX file helpers shared by the journal, the lock and the event log.
// They retry on EINTR and report failures through errno, never by throwing.

// `folder` + "/" + `name`; the folder "" means the working directory.
[[nodiscard]] std::string JoinPath(std::string_view folder, std::string_view name);

// WriteAll (all bytes or errno set) is the atomic save's, in match/atomic_file.h.

// Reads until `size` bytes are in or the file ends. The count read, or -1 on
// an error (errno set).
[[nodiscard]] ssize_t ReadUpTo(int fd, void* data, std::size_t size);

// The whole content of a file; false (errno set) when it cannot be opened or read.
[[nodiscard]] bool ReadWholeFile(const std::string& path, std::string& content);
