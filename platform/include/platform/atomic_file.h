#pragma once
// Whole-file reads and writes that never leave a mix of old and new bytes.
//
// Thread-safe; blocking (disk I/O and, unless asked not to, fsync). No call throws.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vesk::platform {

/// Prefix and suffix of the temporary file replaceFile() writes next to the
/// target: "." + file name + ".tmp-" + six random characters. Folder scanners
/// skip names that start with "." and contain ".tmp-".
inline constexpr std::string_view kTemporaryFileMarker = ".tmp-";

/// True for a name replaceFile() uses for its temporary files.
bool isTemporaryFileName(std::string_view fileName);

/// How far replaceFile() waits for the disk.
enum class ReplaceSync {
  /// The new bytes and the folder entry are on the disk before the call
  /// returns: old or new also after the machine itself stops at any moment.
  Durable,
  /// Nothing is waited for: a reader, and a process killed at any moment,
  /// still see the old bytes or the new, but after the machine itself stops
  /// the file may hold the old bytes, the new ones or none. For a last write
  /// that must not wait on a busy disk.
  ReadersOnly,
};

/// Replaces the file at `path` in one step: a reader sees the old bytes or the new,
/// also after a crash at any moment (see ReplaceSync). Returns false, with the old
/// file untouched, when the new one cannot be written. The new file gets exactly
/// `mode` (the umask does not apply; by default only the user may read and write
/// it). The folder must exist. A symbolic link at `path` is replaced, not followed.
bool replaceFile(const std::filesystem::path& path, std::string_view bytes, unsigned mode = 0600,
                 ReplaceSync sync = ReplaceSync::Durable);

/// The whole content of the regular file at `path`, or nothing when it cannot
/// be opened or read, or is not a regular file (a FIFO or device is refused
/// without blocking). `maxBytes` caps the size read; a longer file gives nothing.
std::optional<std::string> readFile(const std::filesystem::path& path,
                                    std::size_t maxBytes = 64u * 1024 * 1024);

}  // namespace vesk::platform
