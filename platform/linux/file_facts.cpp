#include <platform/file_facts.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace vesk::platform {
namespace {

FileFacts factsOf(const struct statx& info) {
  FileFacts facts;
  facts.regular = S_ISREG(info.stx_mode);
  facts.folder = S_ISDIR(info.stx_mode);
  facts.readOnly = (info.stx_mode & S_IWUSR) == 0;
  facts.size = facts.regular ? info.stx_size : 0;
  facts.modified = info.stx_mtime.tv_sec;
  facts.modifiedNs = info.stx_mtime.tv_nsec;
  facts.accessed = info.stx_atime.tv_sec;
  facts.created = (info.stx_mask & STATX_BTIME) ? info.stx_btime.tv_sec : info.stx_ctime.tv_sec;
  return facts;
}

constexpr unsigned kWanted =
    STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME | STATX_ATIME | STATX_CTIME | STATX_BTIME;

}  // namespace

std::optional<FileFacts> streamFacts(std::FILE* file) {
  if (!file) return std::nullopt;
  struct statx info {};
  if (::statx(::fileno(file), "", AT_EMPTY_PATH, kWanted, &info) != 0) return std::nullopt;
  return factsOf(info);
}

std::optional<FileFacts> fileFacts(const char* path) {
  if (!path || !*path) return std::nullopt;
  struct statx info {};
  if (::statx(AT_FDCWD, path, 0, kWanted, &info) != 0) return std::nullopt;
  return factsOf(info);
}

bool forEachEntry(const char* folder, const std::function<bool(std::string_view name)>& wanted,
                  const std::function<void(std::string_view name, const FileFacts& facts)>& visit) {
  if (!folder || !*folder) return false;
  const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  DIR* listing = ::fdopendir(fd);
  if (!listing) {
    ::close(fd);
    return false;
  }
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name(entry->d_name);
    if (name == "." || name == ".." || !wanted(name)) continue;
    struct statx info {};
    if (::statx(fd, entry->d_name, 0, kWanted, &info) != 0) continue;
    visit(name, factsOf(info));
  }
  ::closedir(listing);
  return true;
}

std::int64_t streamPosition(std::FILE* file) {
  if (!file) return -1;
  // A stream over a pipe reports its buffered count as a position; ask the descriptor.
  if (::lseek(::fileno(file), 0, SEEK_CUR) < 0) return -1;
  off_t position = ::ftello(file);
  return position < 0 ? -1 : static_cast<std::int64_t>(position);
}

bool setStreamPosition(std::FILE* file, std::int64_t position) {
  return file && position >= 0 && ::fseeko(file, static_cast<off_t>(position), SEEK_SET) == 0;
}

std::FILE* openForReading(const char* path) {
  if (!path) return nullptr;
  // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
  int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return nullptr;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || ::fcntl(fd, F_SETFL, 0) != 0) {
    ::close(fd);
    return nullptr;
  }
  std::FILE* file = ::fdopen(fd, "rb");
  if (!file) ::close(fd);
  return file;
}

namespace {

/// Whether the file open as `fd` may be written: a regular file of the user's
/// own with one name, which nobody else may write. A link planted in a shared
/// folder, or a second name of another file, would have that file written.
bool isOwnPlainFile(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
         info.st_nlink == 1 && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

std::FILE* createForWriting(const char* path) {
  if (!path) return nullptr;
  // Emptied only once it is known to be ours: O_TRUNC would cut whatever the name led to.
  int fd = ::open(path, O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW, 0600);
  if (fd < 0) return nullptr;
  if (!isOwnPlainFile(fd) || ::ftruncate(fd, 0) != 0 || ::fcntl(fd, F_SETFL, 0) != 0) {
    ::close(fd);
    return nullptr;
  }
  std::FILE* file = ::fdopen(fd, "wb");
  if (!file) ::close(fd);
  return file;
}

std::FILE* openForAppending(const char* path) {
  if (!path) return nullptr;
  int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW, 0600);
  if (fd < 0) return nullptr;
  if (!isOwnPlainFile(fd) || ::fcntl(fd, F_SETFL, O_APPEND) != 0) {
    ::close(fd);
    return nullptr;
  }
  std::FILE* file = ::fdopen(fd, "ab");
  if (!file) ::close(fd);
  return file;
}

bool isFileAt(std::FILE* file, const char* path) {
  if (!file || !path) return false;
  struct stat open {
  }, named{};
  return ::fstat(::fileno(file), &open) == 0 && ::stat(path, &named) == 0 && open.st_dev == named.st_dev &&
         open.st_ino == named.st_ino;
}

std::tm localTimeOf(std::time_t seconds) {
  std::tm result{};
  ::localtime_r(&seconds, &result);
  return result;
}

std::tm utcTimeOf(std::time_t seconds) {
  std::tm result{};
  ::gmtime_r(&seconds, &result);
  return result;
}

}  // namespace vesk::platform
