#pragma once

#include <string>

namespace platform {

// Replaces the whole content of a file so that a failure at any point leaves
// the old file whole: the bytes go to a temporary file in the folder of the
// real file (a symbolic link is followed, and stays a link), which is flushed
// to disk and only then renamed over the real file; the folder is flushed
// after the rename. An existing file keeps its permission bits and, where the
// system allows, its owner. A file that cannot be opened for writing where it
// lies (read-only, immutable, on a read-only file system) is refused before
// anything is written, so it stays as it was. A missing file is created with
// the usual permissions (0666 less the umask).
//
// Throws FileError with the "Cannot create file "<path>". <reason>" text on
// any failure; the temporary file is removed then.
void WriteFileAtomically(const std::string& path, const std::string& bytes);

}  // namespace platform
