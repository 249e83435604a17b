#include <platform/folders.h>

#include <platform/module.h>
#include <platform/settings.h>

#include <cerrno>
#include <cstdlib>
#include <random>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk::platform {
namespace fs = std::filesystem;
namespace {

fs::path absoluteFromEnvironment(const char* variable) {
  const char* value = std::getenv(variable);
  if (!value || value[0] != '/') return {};
  return fs::path(value);
}

std::string randomSuffix(std::size_t length) {
  static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937_64 engine{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, sizeof(kAlphabet) - 2);
  std::string out(length, '0');
  for (char& c : out) c = kAlphabet[pick(engine)];
  return out;
}

}  // namespace

fs::path homeFolder() {
  if (fs::path home = absoluteFromEnvironment("HOME"); !home.empty()) return home;
  struct passwd entry {};
  struct passwd* found = nullptr;
  char buffer[4096];
  if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir)
    return fs::path(found->pw_dir);
  return {};
}

fs::path userDataFolder() {
  if (fs::path data = absoluteFromEnvironment("XDG_DATA_HOME"); !data.empty()) return data;
  fs::path home = homeFolder();
  return home.empty() ? fs::path() : home / ".local" / "share";
}

fs::path commonDataFolder() {
  std::string value = setting(Setting::COMMON_DATA_DIR);
  return value.empty() ? fs::path() : fs::path(value);
}

fs::path installationPrefixFor(const fs::path& modulePath) {
  if (modulePath.empty()) return {};
  fs::path libFolder = modulePath.parent_path();
  // Debian puts libraries in <prefix>/lib/<multiarch triple>.
  if (libFolder.filename().string().find("-linux-") != std::string::npos) libFolder = libFolder.parent_path();
  return libFolder.parent_path();
}

fs::path programDataFolderFor(const fs::path& modulePath) {
  if (modulePath.empty()) return {};
  return installationPrefixFor(modulePath) / VESK_INSTALL_DATADIR / "vesk";
}

fs::path programDataFolder(const void* address) {
  fs::path module = address ? modulePath(address) : currentModulePath();
  return programDataFolderFor(module);
}

fs::path temporaryFolder() {
  if (fs::path tmp = absoluteFromEnvironment("TMPDIR"); !tmp.empty()) return tmp;
  return fs::path("/tmp");
}

fs::path runtimeFolder() {
  fs::path runtime = absoluteFromEnvironment("XDG_RUNTIME_DIR");
  if (runtime.empty()) return {};
  struct stat st {};
  if (lstat(runtime.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() ||
      (st.st_mode & 0777) != 0700)
    return {};
  return runtime;
}

bool createPrivateFolder(const fs::path& path) {
  if (path.empty()) return false;
  // mkdir fails with EEXIST for anything there, a dangling link included.
  if (mkdir(path.c_str(), 0700) != 0) return false;
  // The umask may have removed bits we want; it cannot have added any.
  return chmod(path.c_str(), 0700) == 0;
}

fs::path createUniquePrivateFolder(const fs::path& parent, std::string_view prefix) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path candidate = parent / (std::string(prefix) + randomSuffix(6));
    if (createPrivateFolder(candidate)) return candidate;
    if (errno != EEXIST) return {};
  }
  return {};
}

bool createFolderTree(const fs::path& path) {
  if (path.empty()) return false;
  std::error_code error;
  fs::create_directories(path, error);
  return fs::is_directory(path, error);
}

FileTrust checkFileTrust(const fs::path& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return FileTrust::Missing;
  if (S_ISLNK(st.st_mode)) return FileTrust::SymbolicLink;
  if (!S_ISREG(st.st_mode)) return FileTrust::NotRegular;
  if (st.st_uid != geteuid() && st.st_uid != 0) return FileTrust::ForeignOwner;
  if (st.st_mode & (S_IWGRP | S_IWOTH)) return FileTrust::WritableByOthers;
  return FileTrust::Trusted;
}

int openOwnFile(const fs::path& path, OwnFileAccess access, unsigned mode) {
  if (path.empty()) return -1;
  // O_NONBLOCK: a FIFO planted at the path must not hold the caller up.
  const int flags = O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK |
                    (access == OwnFileAccess::Append ? O_APPEND : 0);
  int fd = ::open(path.c_str(), flags);
  if (fd < 0 && errno == ENOENT) {
    // Made with no more than the user's own bits, then given its mode: nobody
    // finds it with the bits the umask would have left.
    fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, 0600);
    if (fd >= 0 && ::fchmod(fd, static_cast<mode_t>(mode & 0777)) != 0) {
      ::close(fd);
      ::unlink(path.c_str());
      return -1;
    }
    // Another process made it first: take it as any existing file.
    if (fd < 0 && errno == EEXIST) fd = ::open(path.c_str(), flags);
  }
  if (fd < 0) return -1;
  struct stat st {};
  // One link only: a second name, planted where others may write, would let
  // them have the caller append to or cut a file that is not the one it meant.
  const bool trusted = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 &&
                       (st.st_uid == ::geteuid() || st.st_uid == 0) && !(st.st_mode & (S_IWGRP | S_IWOTH));
  if (!trusted || ::fcntl(fd, F_SETFL, flags & O_APPEND) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void closeOwnFile(int fd) {
  if (fd >= 0) ::close(fd);
}

bool lockOwnFile(int fd, std::chrono::milliseconds limit) {
  if (fd < 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    ::usleep(5000);
  }
}

}  // namespace vesk::platform
