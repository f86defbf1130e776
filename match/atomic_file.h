#pragma once

#include <cstddef>

// Replaces the file at `path` with exactly `size` bytes from `data`, so that a
// reader sees either the previous content or the new one, never a torn mix.
// The bytes go to a fresh temporary file in the same folder, are flushed to the
// disk, and the temporary file is then renamed over the target. On any failure
// the temporary file is removed, the previous file stays whole, and the result
// is false. The new file takes the permission bits of the file it replaces, or
// those a plain create would give (0666 less the umask) when there was none.
//
// A symbolic link at `path` (or a chain of them) stays a link: the save
// replaces the file the chain ends at, writing its temporary file beside that
// file, and creates it when the chain ends at a missing file in a folder that
// exists. An existing file that the user may not write is a failed save that
// writes nothing; a rename would otherwise replace it, since a rename asks
// only the folder's permission.
//
// The temporary file is named ".<name>.tmp-XXXXXX", <name> being the last part
// of `path` and XXXXXX six letters or digits, so that one left behind by a
// crash can be told from anything else (see RemoveStaleTemporaries).
[[nodiscard]] bool WriteFileAtomically(const char* path, const void* data, std::size_t size);

// Writes all `size` bytes to `fd`, retrying on EINTR, or fails with errno set
// (EIO for a write that takes nothing).
[[nodiscard]] bool WriteAll(int fd, const void* data, std::size_t size);

// Removes the temporary files that saves of `path` interrupted by a crash left
// behind: regular files of this process's user, named as the save names them,
// in the folder where the save writes them (beside the end of a link chain).
// Nothing else is touched: no other names, no links, no folders. Returns how
// many were removed. Meant for the start of the program, before its first save
// of `path`: a temporary file removed while a save runs fails that save (the
// previous file stays).
int RemoveStaleTemporaries(const char* path);
