#pragma once
// ZIP archive writer: local header and data of each entry in the order of
// adding, then the central directory when the archive is closed. Entry data is
// deflated (raw, at the writer's level) or stored.
//
// Every call reports through a result code and never throws. A writer is used
// by one thread at a time; the most recent result is one value per process.

#include <cstdint>
#include <cstdio>
#include <string>

namespace meterly {

using ZipResult = std::uint32_t;

enum : ZipResult {
  ZipOk = 0x0,
  ZipRecent = 0x1,  ///< asks FormatResult for the most recent result
  ZipNoDuplicateHandle = 0x100,
  ZipNoFile = 0x200,
  ZipNoMemory = 0x300,
  ZipWriteError = 0x400,
  ZipNotFound = 0x500,
  ZipMoreData = 0x600,
  ZipCorrupt = 0x700,
  ZipReadError = 0x800,
  ZipBadArguments = 0x10000,
  ZipNotMemoryArchive = 0x20000,
  ZipMemoryTooSmall = 0x30000,
  ZipPreviousError = 0x40000,
  ZipEnded = 0x50000,
  ZipSizeMismatch = 0x60000,
  ZipPartlyUnzipped = 0x70000,
  ZipModeMix = 0x80000,
  ZipNotInitialised = 0x1000000,
  ZipNotSeekable = 0x2000000,
  ZipNoChange = 0x4000000,
  ZipFlateError = 0x5000000,
};

/// Longest entry name, in UTF-16 units and in UTF-8 bytes.
constexpr std::size_t kZipMaxNameLength = 259;
/// Most entries one archive takes.
constexpr std::size_t kZipMaxEntries = 65535;
/// Sources of this many bytes or more are refused.
constexpr std::uint64_t kZipMaxSourceSize = 0x80000000u;

/// The handle of one open writer; created by a Create call and freed by Close.
struct ZipWriterHandle;

class ZipArchiveWriter {
 public:
  /// Creates the archive at `path`, replacing any file there. Level 1 to 8
  /// (6 is the usual balance). Nothing on failure: the most recent result says why.
  static ZipWriterHandle* CreateOnFile(const std::u16string& path, int level);
  /// Writes into `block` of `size` bytes, or into a block of that size that the
  /// writer allocates when `block` is null. The archive must stay below `size`.
  static ZipWriterHandle* CreateOnMemory(void* block, std::uint32_t size, int level);
  /// Writes to the caller's open stream from its current position; the stream
  /// is neither duplicated nor closed. A stream that cannot be positioned gets
  /// data descriptors after each entry.
  static ZipWriterHandle* CreateOnHandle(std::FILE* file, int level);

  /// Adds the file at `path` under `name` ("\" becomes "/").
  static ZipResult AddFile(ZipWriterHandle* handle, const std::u16string& name, const std::u16string& path);
  /// Adds what `source` delivers; `size` is needed only for a stream that cannot
  /// be positioned, and 0 there means unknown.
  static ZipResult AddHandle(ZipWriterHandle* handle, const std::u16string& name, std::FILE* source,
                             std::uint32_t size);
  static ZipResult AddMemory(ZipWriterHandle* handle, const std::u16string& name, const void* block,
                             std::uint32_t size);
  /// Adds a folder entry; a "/" is appended to `name` unless it ends with one.
  static ZipResult AddFolder(ZipWriterHandle* handle, const std::u16string& name);

  /// Ends a memory archive (no more additions) and gives its block and length.
  /// The block stays the writer's until Close. ZipOk when the archive is whole;
  /// ZipMemoryTooSmall when it did not fit (the block then holds an incomplete
  /// archive), also when asked again.
  static ZipResult GetMemory(ZipWriterHandle* handle, void** block, std::uint32_t* length);
  /// Writes the central directory unless the archive has ended, releases
  /// everything and frees `handle` in every case.
  static ZipResult Close(ZipWriterHandle* handle);

  /// Copies the text of `code` (ZipRecent: of the most recent result) with its
  /// terminator into `buffer` as far as it fits; returns the full text's length.
  static std::size_t FormatResult(ZipResult code, char16_t* buffer, std::size_t size);
};

}  // namespace meterly
