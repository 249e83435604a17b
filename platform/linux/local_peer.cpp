#include <platform/local_peer.h>

#include <platform/folders.h>

#include <cerrno>
#include <string>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk::platform {
namespace fs = std::filesystem;
namespace {

/// True when `path` is a folder of this user with mode 0700, reached without
/// following a symbolic link.
bool isPrivateFolder(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 0777) == 0700;
}

}  // namespace

LocalPeer localSocketPeer(std::intptr_t descriptor) {
  LocalPeer peer;
  struct ucred credentials {};
  socklen_t length = sizeof credentials;
  if (descriptor < 0 ||
      ::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
      length != sizeof credentials)
    return peer;
  peer.known = true;
  peer.processId = credentials.pid;
  peer.userId = credentials.uid;
  return peer;
}

long currentUserId() { return static_cast<long>(::geteuid()); }

fs::path privateSocketFolder() {
  fs::path folder;
  if (fs::path runtime = runtimeFolder(); !runtime.empty())
    folder = runtime / "vesk-sockets";
  else
    folder = temporaryFolder() / ("vesk-sockets-" + std::to_string(::geteuid()));
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
  return isPrivateFolder(folder) ? folder : fs::path();
}

bool processExists(long pid) {
  if (pid <= 0) return false;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace vesk::platform
