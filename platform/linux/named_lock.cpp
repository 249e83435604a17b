#include <platform/named_lock.h>

#include <platform/atomic_file.h>
#include <platform/folders.h>
#include <platform/settings.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk::platform {
namespace fs = std::filesystem;
namespace {

constexpr std::size_t kMaxPlainName = 200;

bool safeCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
         c == '-';
}

std::uint64_t fnv1a(std::string_view text) {
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
  return hash;
}

/// A folder we may keep lock files in: a real folder (no link), with the
/// permissions `scope` needs.
bool usableFolder(const fs::path& folder, LockScope scope) {
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  if (scope == LockScope::User) return st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
  // The sticky bit keeps others from removing lock files they do not own, but
  // not the folder's owner: a folder another user made is not used.
  return (st.st_mode & 01777) == 01777 && (st.st_uid == 0 || st.st_uid == ::geteuid());
}

/// A real folder (no link) of the user's own. Others may be allowed to write
/// to it: the lock file in it must still be the user's own (openLockFile).
bool ownFolder(const fs::path& folder) {
  struct stat st {};
  return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

/// Makes `folder` exist with exactly `mode` as seen by anyone who finds it:
/// it is made under a temporary name, given its mode and renamed into place,
/// so no other process or thread sees it with the bits the umask removed.
bool makeFolder(const fs::path& folder, mode_t mode) {
  struct stat st {};
  if (::lstat(folder.c_str(), &st) == 0) return true;
  std::string staging = folder.string() + kTemporaryFileMarker.data() + std::string("XXXXXX");
  if (!::mkdtemp(staging.data())) return false;
  const bool ready = ::chmod(staging.c_str(), mode) == 0;
  // Never replaces: a plain rename would swap an empty folder that another
  // thread has just put in place, under the lock file it is about to link.
  if (ready && ::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, folder.c_str(), RENAME_NOREPLACE) == 0)
    return true;
  ::rmdir(staging.c_str());
  // Someone else made it first.
  return ::lstat(folder.c_str(), &st) == 0;
}

/// Opens the lock file without following a link, creating it when missing.
/// The file is opened read-only: flock needs no more, and a sticky folder
/// (fs.protected_regular) refuses O_CREAT on another user's existing file.
int openLockFile(const fs::path& path, LockScope scope) {
  const int flags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  const mode_t mode = scope == LockScope::Machine ? 0644 : 0600;
  for (int attempt = 0; attempt < 10; ++attempt) {
    int fd = ::open(path.c_str(), flags);
    if (fd < 0 && errno == ENOENT) {
      // Made under a temporary name with its final mode, then linked into
      // place: nobody finds it with the mode the umask would have given.
      std::string staging = path.string() + kTemporaryFileMarker.data() + std::string("XXXXXX");
      const int made = ::mkostemp(staging.data(), O_CLOEXEC);
      if (made < 0) return -1;
      const bool ready = ::fchmod(made, mode) == 0;
      ::close(made);
      const bool linked = ready && ::link(staging.c_str(), path.c_str()) == 0;
      const int linkError = errno;
      ::unlink(staging.c_str());
      if (!linked && (!ready || linkError != EEXIST)) return -1;
      continue;
    }
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        (scope == LockScope::User && st.st_uid != ::geteuid())) {
      ::close(fd);
      return -1;
    }
    return fd;
  }
  return -1;
}

/// True when the locked descriptor still is the file at `path`; a lock on a
/// file that was removed and created anew in between would exclude nobody.
bool stillLinked(int fd, const fs::path& path) {
  struct stat held {
  }, current{};
  return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &current) == 0 && held.st_dev == current.st_dev &&
         held.st_ino == current.st_ino;
}

}  // namespace

std::string lockFileName(std::string_view name) {
  bool plain = !name.empty() && name.size() <= kMaxPlainName && name.front() != '.';
  std::string readable;
  for (char c : name.substr(0, 100)) {
    if (!safeCharacter(c)) plain = false;
    readable += safeCharacter(c) ? c : '_';
  }
  if (plain) return std::string(name) + ".lock";
  char hash[17];
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(fnv1a(name)));
  if (!readable.empty() && readable.front() == '.') readable.front() = '_';
  return readable + "-" + hash + ".lock";
}

fs::path lockFolder(LockScope scope) {
  if (scope == LockScope::Machine) {
    const fs::path folder = setting(Setting::MACHINE_LOCK_DIR);
    if (folder.empty() || !folder.is_absolute() || !folder.has_filename()) return {};
    if (!makeFolder(folder, 01777) || !usableFolder(folder, scope)) return {};
    return folder;
  }
  fs::path runtime = runtimeFolder();
  if (!runtime.empty()) {
    fs::path folder = runtime / "vesk-locks";
    if (makeFolder(folder, 0700) && usableFolder(folder, scope)) return folder;
  }
  fs::path data = userDataFolder();
  if (data.empty() || !createFolderTree(data)) return {};
  fs::path vesk = data / "vesk";
  fs::path folder = vesk / "locks";
  if (!makeFolder(vesk, 0700) || !makeFolder(folder, 0700) || !usableFolder(folder, scope)) return {};
  return folder;
}

NamedLock::NamedLock(std::string name, LockScope scope) : name_(std::move(name)), scope_(scope) {}

NamedLock::NamedLock(std::string name, fs::path folder)
    : name_(std::move(name)), scope_(LockScope::User), folder_(std::move(folder)) {}

fs::path NamedLock::folder() const {
  if (folder_.empty()) return lockFolder(scope_);
  return ownFolder(folder_) ? folder_ : fs::path();
}

NamedLock::~NamedLock() { release(); }

LockResult NamedLock::tryAcquire() {
  if (fd_ >= 0) return LockResult::Acquired;
  const fs::path folder = this->folder();
  if (folder.empty()) return LockResult::Failed;
  const fs::path path = folder / lockFileName(name_);
  for (int attempt = 0; attempt < 10; ++attempt) {
    int fd = openLockFile(path, scope_);
    if (fd < 0) return LockResult::Failed;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      ::close(fd);
      if (error == EINTR) continue;
      return error == EWOULDBLOCK ? LockResult::Busy : LockResult::Failed;
    }
    if (stillLinked(fd, path)) {
      fd_ = fd;
      return LockResult::Acquired;
    }
    ::close(fd);
  }
  return LockResult::Failed;
}

LockResult NamedLock::acquire(std::chrono::milliseconds timeout, const std::atomic<bool>* cancel,
                              std::chrono::milliseconds poll) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + timeout;
  if (poll <= std::chrono::milliseconds(0)) poll = std::chrono::milliseconds(10);
  for (;;) {
    if (cancel && cancel->load()) return LockResult::Cancelled;
    const LockResult result = tryAcquire();
    if (result != LockResult::Busy) return result;
    auto wait = poll;
    if (timeout >= std::chrono::milliseconds(0)) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left <= std::chrono::milliseconds(0)) return LockResult::TimedOut;
      wait = std::min(wait, left);
    }
    std::this_thread::sleep_for(wait);
  }
}

void NamedLock::release() {
  if (fd_ < 0) return;
  // Closing the only descriptor of this open file drops the lock. The file
  // stays: removing it would let a waiter lock a file nobody else opens.
  ::close(fd_);
  fd_ = -1;
}

}  // namespace vesk::platform
