#pragma once

#include "SystemErrorText.h"  // FileErrorText, the words for the errors returned here

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace skorvalin {

// Files read and replaced with the system's calls, not QFile and QSaveFile:
// a device request must return the failing call's errno (EACCES, ENOSPC,
// ...), which Qt's own error enumerations lose. Every function returns 0 or
// that errno.

inline constexpr std::uint64_t kMebibyte = std::uint64_t(1) << 20;

// A folder, a FIFO or a device is refused before it is opened, so that a
// reader neither waits for a writer nor reads for ever.
inline constexpr int kNotARegularFile = EINVAL;
// A regular file larger than the reader's limit.
inline constexpr int kFileTooLarge = EFBIG;
// A text file in an encoding that is not read (UTF-16BE): it may well hold
// sections, but none can be read.
inline constexpr int kEncodingNotRead = EILSEQ;

inline constexpr std::size_t kFilePieceSize = 64 * 1024;

// The file's bytes in order, handed to `take` in pieces of at most
// kFilePieceSize bytes. After an error the pieces taken are not the whole file.
int ReadSystemFileInPieces(const std::filesystem::path& path, std::uint64_t maxSize,
                           const std::function<void(std::string_view piece)>& take);

// The whole file; empty after an error.
int ReadSystemFile(const std::filesystem::path& path, std::uint64_t maxSize, std::string& bytes);

// The whole file under the shared lock, so that a change that EditSystemFile
// makes in place is read whole or not at all. `bytes` keeps its buffer, so a
// reader of a large file that passes the same string each time allocates once.
int ReadEditedFile(const std::filesystem::path& path, std::uint64_t maxSize, std::string& bytes);

// Changes the file under an exclusive open-file-description lock, so that no
// editor's change is lost. `edit` gets the bytes as they are under the lock
// and returns 0, or an errno to write nothing. Where this user may give a new
// file the target's owner and group, the bytes go to a temporary file that is
// renamed over the target: a crash or a full disk leaves the old file whole.
// Otherwise, and when the file has other names (hard links) that a rename
// would leave behind, the file is rewritten in place. A symbolic link is
// followed and stays a link; EACCES unless this user could write the file itself.
int EditSystemFile(const std::filesystem::path& path, std::uint64_t maxSize,
                   const std::function<int(std::string& bytes)>& edit);

}  // namespace skorvalin
