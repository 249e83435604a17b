#include <platform/local_peer.h>

#include <platform/folders.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace vesk::platform {
namespace fs = std::filesystem;
namespace {

/// Why `path` is no folder of this user with mode 0700, reached without
/// following a symbolic link; empty when it is one.
std::string whyNotPrivate(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::strerror(errno);
  if (S_ISLNK(st.st_mode)) return "a symbolic link";
  if (!S_ISDIR(st.st_mode)) return "not a folder";
  if (st.st_uid != ::geteuid()) return "owned by user " + std::to_string(st.st_uid);
  if ((st.st_mode & 0777) != 0700) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%03o", static_cast<unsigned>(st.st_mode & 0777));
    return std::string("mode ") + mode + ", not 0700";
  }
  return {};
}

/// A socket path must fit the address: the folder, a separator, a socket's
/// file name of at most 64 characters and the terminating zero.
constexpr std::size_t kSocketNameRoom = 66;

/// Descriptors kept open for the moment the process runs out of them: one
/// to take a waiting connection off the queue, one more for whatever the
/// caller does next (a log line, say). Two, as a pipe needs.
std::mutex gSpareMutex;
int gSpares[2] = {-1, -1};

/// Opens the spare descriptors that are not open; gSpareMutex is held.
void reopenSpares() {
  for (int& spare : gSpares)
    if (spare < 0) spare = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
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

fs::path privateSocketFolder(std::string* why) {
  std::vector<fs::path> candidates;
  if (fs::path runtime = runtimeFolder(); !runtime.empty()) candidates.push_back(runtime / "vesk-sockets");
  candidates.push_back(temporaryFolder() / ("vesk-sockets-" + std::to_string(::geteuid())));
  if (fs::path home = homeFolder(); !home.empty()) candidates.push_back(home / ".vesk-sockets");
  std::string reasons;
  for (const fs::path& folder : candidates) {
    std::string wrong;
    if (folder.native().size() + kSocketNameRoom > sizeof(sockaddr_un::sun_path))
      wrong = "too long a path for a socket";
    else if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
      wrong = std::strerror(errno);
    else
      wrong = whyNotPrivate(folder);
    if (wrong.empty()) return folder;
    reasons += (reasons.empty() ? "" : "; ") + folder.string() + ": " + wrong;
  }
  if (why) *why = reasons.empty() ? "no folder to look in" : reasons;
  return {};
}

int listenLocalSocket(const fs::path& path, int backlog, std::string* why) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.native().size() >= sizeof address.sun_path) {
    if (why) *why = "the path is too long for a socket";
    return -1;
  }
  std::memcpy(address.sun_path, path.c_str(), path.native().size());
  const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (descriptor < 0) {
    if (why) *why = std::strerror(errno);
    return -1;
  }
  if (::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::chmod(path.c_str(), 0600) != 0 || ::listen(descriptor, backlog) != 0) {
    if (why) *why = std::strerror(errno);
    ::close(descriptor);
    return -1;
  }
  std::lock_guard<std::mutex> guard(gSpareMutex);
  reopenSpares();
  return descriptor;
}

AcceptResult acceptLocalSocket(int listening, int& accepted) {
  std::lock_guard<std::mutex> guard(gSpareMutex);
  reopenSpares();  // given up by the last shedding, and left free for its caller until now
  accepted = ::accept4(listening, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (accepted >= 0) return AcceptResult::Accepted;
  if (errno == EAGAIN || errno == EWOULDBLOCK) return AcceptResult::NoneWaiting;
  if ((errno != EMFILE && errno != ENFILE) || gSpares[0] < 0) return AcceptResult::Failed;
  for (int& spare : gSpares) {
    ::close(spare);
    spare = -1;
  }
  const int waiting = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
  if (waiting < 0) return AcceptResult::Failed;
  ::close(waiting);
  return AcceptResult::Shed;
}

void closeDescriptor(int descriptor) {
  if (descriptor >= 0) ::close(descriptor);
}

long descriptorLimit() {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 1L << 20;
  return static_cast<long>(limit.rlim_cur);
}

bool processExists(long pid) {
  if (pid <= 0) return false;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace vesk::platform
