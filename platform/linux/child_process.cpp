#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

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
                 std::initializer_list<std::pair<int, int>> descriptors, ProgramLookup lookup) {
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
