#pragma once

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace skorvalin {

// Files read and replaced with the system's calls rather than with QFile and
// QSaveFile. Both of those report a failure as their own error enumeration,
// but the simulated bus must return the errno of the failing call as its
// status code (EACCES, ENOSPC, EFBIG, ...), just as the USB backend returns
// the system's code for a failed transfer. So this file does what QSaveFile
// does, and keeps the errno. Every function returns 0 or that errno value.

inline constexpr std::uint64_t kMebibyte = std::uint64_t(1) << 20;

// The errno for a path that names something other than a regular file
// (a folder, a FIFO, a device such as /dev/zero): it is refused, never
// opened for reading, so a reader neither waits for a writer nor reads for ever.
inline constexpr int kNotARegularFile = EINVAL;
// The errno for a regular file larger than the reader's limit.
inline constexpr int kFileTooLarge = EFBIG;

// The whole file, when it is a regular file of at most maxSize bytes.
int ReadSystemFile(const std::filesystem::path& path, std::uint64_t maxSize, std::string& bytes);

// ReadSystemFile for a file that EditSystemFile changes: under the shared
// lock, so that a change made in place is read whole or not at all. The
// bytes replace what `bytes` holds, in its own room: a reader that keeps one
// string for every read of a large file reads it without fresh memory.
int ReadEditedFile(const std::filesystem::path& path, std::uint64_t maxSize, std::string& bytes);

// Why ReadSystemFile or EditSystemFile failed, in words for people: the two
// refusals above in this program's words, anything else in the system's.
std::string FileErrorText(int error, std::uint64_t maxSize);

// Changes a file in place of every other program that edits it this way:
//   - an exclusive lock (an open-file-description lock, fcntl F_OFD_SETLKW)
//     on the file itself serialises the editors, so no change is lost;
//   - `edit` gets the bytes as they are now, under the lock, changes them and
//     returns 0, or returns an errno to write nothing;
//   - where this user may put a file in the folder and give it the target's
//     owner and group, the new bytes go to a temporary file beside the
//     target, which takes the target's owner, group and mode and is then
//     renamed over it, so a reader sees the old or the new content, never a
//     mixture, and a crash or a full disk leaves the old file whole; a
//     failure removes the temporary file;
//   - otherwise (a folder this user may not write, a file of another owner
//     or of a group this user is not in) the file itself is rewritten, from
//     the first byte that changes, under the lock, so its owner, group and
//     mode stay as they are. Room for a longer file is reserved first, so a
//     full disk refuses the change before anything is written. A reader that
//     takes the shared lock (ReadEditedFile) waits for the whole change; a
//     crash in the middle of the write can leave the file half-written.
// A symbolic link is followed and stays a link. The file must be a regular
// file of at most maxSize bytes that this user could write itself: otherwise
// EACCES, even where the folder would allow the rename.
int EditSystemFile(const std::filesystem::path& path, std::uint64_t maxSize,
                   const std::function<int(std::string& bytes)>& edit);

}  // namespace skorvalin
