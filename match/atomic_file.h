#pragma once

#include <cstddef>

// Replaces the file at `path` with exactly `size` bytes from `data`, so that a
// reader sees either the previous content or the new one, never a torn mix.
// The bytes go to a fresh temporary file in the same folder, are flushed to the
// disk, and the temporary file is then renamed over the target. On any failure
// the temporary file is removed, the previous file stays whole, and the result
// is false. The new file takes the permission bits of the file it replaces, or
// those a plain create would give (0666 less the umask) when there was none.
[[nodiscard]] bool WriteFileAtomically(const char* path, const void* data, std::size_t size);
