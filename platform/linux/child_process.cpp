#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>
#include <cerrno>
#include <cstdlib>

extern char** environ;

namespace vesk::platform {

bool makePipe(Pipe& pipe) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  pipe.read.reset(fds[0]);
  pipe.write.reset(fds[1]);
  return true;
}

pid_t startChild(const std::vector<std::string>& arguments,
                 const std::vector<std::pair<int, int>>& descriptors, ProgramLookup lookup) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  int highest = -1;
  for (const auto& [source, target] : descriptors) {
    posix_spawn_file_actions_adddup2(&actions, source, target);
    if (target > highest) highest = target;
  }
  posix_spawn_file_actions_addclosefrom_np(&actions, highest + 1);
  sigset_t all;
  sigset_t none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  pid_t pid = -1;
  const int error = lookup == ProgramLookup::SearchPath
                        ? posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ)
                        : posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return error == 0 ? pid : -1;
}

ChildState lookAtChild(pid_t pid, int& status) {
  for (;;) {
    const pid_t seen = ::waitpid(pid, &status, WNOHANG);
    if (seen == pid) return ChildState::Ended;
    if (seen == 0) return ChildState::Running;
    if (errno == EINTR) continue;
    // ECHILD: nobody is left to collect; the child has ended and is gone.
    return ChildState::EndedUnseen;
  }
}

}  // namespace vesk::platform

namespace vesk::platform {
namespace {

bool isExecutableFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

/// The file the program's name stands for, found as posix_spawnp() would; empty when none.
std::string programFile(const std::string& name, ProgramLookup lookup) {
  if (name.empty()) return {};
  if (lookup == ProgramLookup::ExactPath || name.find('/') != std::string::npos)
    return isExecutableFile(name) ? name : std::string();
  const char* path = std::getenv("PATH");
  const std::string folders = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= folders.size()) {
    std::size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    const std::string folder = end > start ? folders.substr(start, end - start) : ".";
    const std::string candidate = folder + "/" + name;
    if (isExecutableFile(candidate)) return candidate;
    start = end + 1;
  }
  return {};
}

}  // namespace

bool childrenCollectedBySystem() {
  struct sigaction current {};
  if (::sigaction(SIGCHLD, nullptr, &current) != 0) return false;
  return current.sa_handler == SIG_IGN || (current.sa_flags & SA_NOCLDWAIT) != 0;
}

WatchedChild startWatchedChild(const std::vector<std::string>& arguments,
                               const std::vector<std::pair<int, int>>& descriptors, ProgramLookup lookup,
                               bool throughShell) {
  WatchedChild child;
  if (arguments.empty()) return child;
  if (!throughShell) {
    child.pid = startChild(arguments, descriptors, lookup);
    return child;
  }
  const std::string program = programFile(arguments.front(), lookup);
  Pipe report;
  if (program.empty() || !makePipe(report)) return child;
  // The program gets no descriptor 3; the shell reports through it once the program has ended.
  std::vector<std::string> shell = {"/bin/sh", "-c", "\"$@\" 3>&-; echo $? >&3", "sh", program};
  shell.insert(shell.end(), arguments.begin() + 1, arguments.end());
  std::vector<std::pair<int, int>> given = descriptors;
  given.emplace_back(report.write.get(), 3);
  child.pid = startChild(shell, given, ProgramLookup::ExactPath);
  if (child.pid >= 0) child.report = std::move(report.read);
  return child;
}

std::optional<int> waitStatusFromReport(std::string_view report) {
  while (!report.empty() && (report.back() == '\n' || report.back() == ' ')) report.remove_suffix(1);
  if (report.empty() || report.size() > 3) return std::nullopt;
  int code = 0;
  for (const char c : report) {
    if (c < '0' || c > '9') return std::nullopt;
    code = code * 10 + (c - '0');
  }
  if (code > 255) return std::nullopt;
  // The shell's way of telling a program ended by a signal.
  if (code > 128 && code < 128 + 65) return code - 128;
  return code << 8;
}

ChildState lookAtWatchedChild(WatchedChild& child, int& status) {
  int own = 0;
  const ChildState state = lookAtChild(child.pid, own);
  if (state == ChildState::Running || !child.report) {
    status = own;
    return state;
  }
  // The shell has ended: what it reported is in the pipe, whoever collected it.
  const int flags = ::fcntl(child.report.get(), F_GETFL);
  ::fcntl(child.report.get(), F_SETFL, flags | O_NONBLOCK);
  char buffer[16];
  ssize_t got = 0;
  do {
    got = ::read(child.report.get(), buffer, sizeof buffer);
  } while (got < 0 && errno == EINTR);
  child.report.reset();
  const std::optional<int> reported =
      got > 0 ? waitStatusFromReport(std::string_view(buffer, static_cast<std::size_t>(got))) : std::nullopt;
  if (!reported) {
    // Killed before it could report: its own status, when seen, tells how.
    status = own;
    return state;
  }
  status = *reported;
  return ChildState::Ended;
}

}  // namespace vesk::platform
