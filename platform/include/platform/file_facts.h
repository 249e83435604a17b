#pragma once
// Facts about open files and positioning of open streams, for writers of file
// formats that record them (sizes, times, permissions).
//
// Thread-safe; no call throws; each blocks only for the one system call it makes.

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <optional>
#include <string_view>

namespace vesk::platform {

struct FileFacts {
  bool regular = false;  ///< a plain file (not a folder, pipe, device, ...)
  bool folder = false;
  bool readOnly = false;        ///< the owner may not write it
  std::uint64_t size = 0;       ///< bytes, for a regular file
  std::int64_t modified = 0;    ///< last modification, seconds since 1970-01-01 UTC
  std::int64_t accessed = 0;    ///< last access, seconds since 1970-01-01 UTC
  std::int64_t created = 0;     ///< birth time where the file system keeps it, else the last status change
  std::int64_t modifiedNs = 0;  ///< nanoseconds within `modified`, to tell rewrites apart
};

/// The facts of the file open as `file`; nothing when the system cannot say.
std::optional<FileFacts> streamFacts(std::FILE* file);

/// The facts of the file at `path`, following symbolic links; nothing when it does not exist.
std::optional<FileFacts> fileFacts(const char* path);

/// For each entry directly in `folder` (not "." or ".."), in listing order:
/// when `wanted` says so for its name, the entry's facts (following symbolic
/// links) go to `visit`. One status query a wanted entry, made relative to the
/// open folder. False when the folder cannot be read; entries that vanish
/// meanwhile are skipped.
bool forEachEntry(const char* folder, const std::function<bool(std::string_view name)>& wanted,
                  const std::function<void(std::string_view name, const FileFacts& facts)>& visit);

/// The current position of `file` in bytes, or -1 when the stream cannot be
/// positioned (a pipe, a socket, a terminal).
std::int64_t streamPosition(std::FILE* file);

/// Moves `file` to `position` bytes from its start; false when it cannot.
bool setStreamPosition(std::FILE* file, std::int64_t position);

/// Opens the regular file at `path` for reading as bytes, not inherited by
/// child programs; nullptr on failure and for anything else (a FIFO, a
/// device, a folder), without waiting.
std::FILE* openForReading(const char* path);

/// Creates (or empties) `path` for writing as bytes, not inherited by child programs,
/// readable and writable by the user alone; nullptr on failure and for anything
/// but a regular file of the user's own with one link that nobody else may
/// write (a symbolic link, a second name of another file), which is left as it was.
std::FILE* createForWriting(const char* path);

/// Opens the regular file at `path` for appending as bytes, creating it
/// readable and writable by the user alone, not inherited by child programs;
/// nullptr on failure and for anything else (a FIFO, a device, a folder, a
/// symbolic link, a file of another user, one with a second name, or one that
/// group or others may write), without waiting.
std::FILE* openForAppending(const char* path);

/// Whether the file open as `file` is the one at `path` now: false once the
/// path names another file or none (it was renamed away or removed).
bool isFileAt(std::FILE* file, const char* path);

/// `seconds` since 1970 as local time and as UTC (thread-safe forms of the C calls).
std::tm localTimeOf(std::time_t seconds);
std::tm utcTimeOf(std::time_t seconds);

}  // namespace vesk::platform
