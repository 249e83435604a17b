#pragma once
// The usage library's small system services: scrambling, files and folders,
// special folders, time stamps, GUID texts, module versions, path texts.
//
// Every function is thread-safe and keeps no state. None throws except
// GetLastWriteTime on a file-system error; failures are false, 0, -1 or an
// empty result as stated. Paths and other "wide" texts are UTF-16
// (std::u16string); this platform's separator is "/".

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "UTUtf8.h"

namespace meterly {

using WideString = std::u16string;
using WideView = std::u16string_view;

/// The separator between folder and file names on this platform.
inline constexpr char16_t kPathSeparator = u'/';

// ---- Paths ------------------------------------------------------------------
// UTF conversion itself (ToUtf8, FromUtf8, FromUtf8Lenient) is in UTUtf8.h.

/// The path for a UTF-16 path text.
std::filesystem::path ToPath(WideView path);
/// The UTF-16 text of a path.
WideString FromPath(const std::filesystem::path& path);

// ---- Scrambling -------------------------------------------------------------

/// The library's fixed scramble key (17 bytes, no zero byte), a build setting.
const std::string& ScrambleKey();

/// output[i] = input[i] XOR key[i % key length] for i below the smaller
/// length; answers the number of bytes written (0 for an empty key). The same
/// call unscrambles.
std::size_t ScrambleBuffer(const unsigned char* input, std::size_t inputLength, unsigned char* output,
                           std::size_t outputLength, const char* key);

/// The scrambled (or unscrambled) copy of `bytes`.
std::string ScrambleBytes(std::string_view bytes, std::string_view key);

/// Scrambles the file at `path` in place. When not enabled: true, nothing
/// touched. False when the file cannot be read whole, is empty or cannot be
/// written; the file is replaced in one step, so a failure leaves it as it was.
bool ScrambleFileInPlace(WideView path, const char* key, bool enabled);

// ---- Files and folders ------------------------------------------------------

bool FileExists(WideView path);   ///< file or folder exists; false for no path or on error
bool IsDirectory(WideView path);  ///< an existing folder
bool RemoveFile(WideView path);   ///< removes an existing file (not a folder)
bool MoveFileReplacing(WideView source, WideView target);
bool CopyFileReplacing(WideView source, WideView target);
/// Size in bytes; 0 for no path, a missing path, a folder, or on error.
std::uint32_t GetFileSize(WideView path);
/// Last-write time in seconds since 1970; -1 for no path or a missing file.
/// A file-system error reaches the caller as std::filesystem::filesystem_error.
std::int32_t GetLastWriteTime(WideView path);
/// The last component of `path`; empty for no path, on error, or when
/// `mustExist` and the path does not exist.
WideString GetFileName(WideView path, bool mustExist);
/// Appends the full path of every regular file directly in `folder` whose own
/// name starts with "METERLY_" (the rotated logs and their upload copies).
/// Nothing for a missing folder; stops silently on error.
void ListLogFiles(WideView folder, std::vector<WideString>& list);
/// The folder's entries (full paths) in the order the file system lists them;
/// `foldersOnly` keeps only folders, otherwise only non-folders. Empty on error.
std::vector<WideString> ListFolder(WideView folder, bool foldersOnly);
/// The file can be opened for reading and writing.
bool IsFileWritable(WideView path);
/// A file the library may act on wherever it lies: a regular file, not a
/// symbolic link, owned by root or the calling user and not writable by
/// group or others, so nobody else can have made or changed it.
bool IsTrustedFile(WideView path);
/// A new folder can be created (and is removed again) directly in `path`.
bool CanCreateFolderIn(WideView path);
/// Creates `path` and its missing parents; true when it is a folder afterwards.
/// Folders it creates get `ownerOnly` ? 0700 : 0755 (never writable by others).
bool CreateFolderTree(WideView path, bool ownerOnly = true);
/// The user's data folder (the roaming application data of other systems).
bool GetAppDataFolder(WideString& out);
/// The data folder shared by all users of the machine.
bool GetCommonAppDataFolder(WideString& out);
/// `folder` and `name` joined with exactly one separator.
WideString JoinPath(WideView folder, WideView name);

// ---- Time, identifiers, versions ---------------------------------------------

/// Seconds since 1970 now.
std::int64_t NowSeconds();
/// Local time as "Tue Mar  4 2014 10:07:31.221000".
WideString FormatLogTimeStamp();
/// Minutes east of UTC without daylight saving (60 for Central European time).
int GetGmtOffsetMinutes();
/// The current UTC time as "2014_3_7_9_5_2".
WideString FormatFileStamp();
/// Pure part of FormatFileStamp(): the stamp of `secondsSince1970` in UTC.
WideString FormatFileStampAt(std::int64_t secondsSince1970);
/// A new random GUID "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (upper case);
/// false, output unchanged, when none can be made.
bool NewGuidString(WideString& out);
/// This library's version as four numbers, e.g. "1.0.0.0".
void GetModuleFileVersion(WideView moduleFileName, WideString& out);
/// The width of the operating system in bits.
int GetOSBitness();

// ---- Wide text helpers -------------------------------------------------------

/// A new zero-filled array of length + 1 units holding `text`; release with delete[].
char16_t* DuplicateWideText(WideView text);
/// `text` cut at its first NUL.
WideString TruncateAtNul(WideView text);
/// ASCII text as UTF-16.
WideString Widen(std::string_view ascii);

}  // namespace meterly
