/*
 * Starts other programs for the tests, talks to them over pipes and supplies local ports. Both
 * runProgram and ChildProcess start through spawn, which gives the program a process group of its
 * own, so that a signal to the negative pid reaches its descendants as well. runProgram feeds
 * input and collects both outputs in one poll loop, while ChildProcess keeps its pipe ends so that
 * a test can read, write and stop the program step by step. A descriptor of -1 means closed
 * throughout, and closeFd, the loops and poll rely on that.
 */
#include <testbench/process.h>

#include <pthread.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace vesk::testbench {
namespace {

using Clock = std::chrono::steady_clock;

// Has no destructor, so the code that creates a pipe has to close both ends.
struct Pipe {
  int read = -1;
  int write = -1;
  Pipe() {
    int fds[2];
    // O_CLOEXEC keeps these ends out of started programs. A child that inherited the write end of
    // its own input would never see that input end.
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe: " + std::string(std::strerror(errno)));
    read = fds[0];
    write = fds[1];
  }
};

// Resets the variable to -1, so a second call does nothing instead of closing a number the system
// has meanwhile given to another file.
void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Stops at 0 because poll takes a negative timeout as "wait without limit".
int remainingMs(Clock::time_point end) {
  auto left = std::chrono::duration_cast<Milliseconds>(end - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

// Values in `extra` replace inherited ones: with LANG=C in `extra`, an inherited LANG=de_DE is
// left out and LANG=C is added at the end. Two entries of one name would leave it to the program
// which of them counts.
std::vector<std::string> environmentWith(const std::map<std::string, std::string>& extra) {
  std::vector<std::string> entries;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry(*e);
    auto name = entry.substr(0, entry.find('='));
    if (extra.count(name) == 0) entries.push_back(entry);
  }
  for (const auto& [name, value] : extra) entries.push_back(name + "=" + value);
  return entries;
}

// The result points into `strings`, which must stay alive and unchanged until the spawn call has
// returned. The closing null pointer marks the end of the list.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> result;
  for (auto& s : strings) result.push_back(s.data());
  result.push_back(nullptr);
  return result;
}

/// Starts `argv` in a new process group with the given descriptors as 0, 1, 2
/// (-1: /dev/null for 0, inherited for 1 and 2).
int spawn(std::vector<std::string> argv, int in, int out, int err,
          const std::map<std::string, std::string>& env) {
  if (argv.empty()) throw std::runtime_error("spawn: empty argument list");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copies that dup2 makes do not carry the close-on-exec flag, so 0, 1 and 2 stay open in the
  // program while the originals close.
  if (in >= 0) {
    posix_spawn_file_actions_adddup2(&actions, in, 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  }
  if (out >= 0) posix_spawn_file_actions_adddup2(&actions, out, 1);
  if (err >= 0) posix_spawn_file_actions_adddup2(&actions, err, 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Ignored signals and the signal mask would pass on to the program. Since this process ignores
  // SIGPIPE, the child is given default handling and an empty mask.
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  // Group 0 stands for a new group whose id is the child's own pid, which is what makes kill(-pid,
  // ...) work later.
  posix_spawnattr_setpgroup(&attributes, 0);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  auto envStrings = environmentWith(env);
  auto envp = pointers(envStrings);
  auto args = pointers(argv);
  pid_t pid = -1;
  // The call returns the error number instead of setting errno, so the message below is built from
  // rc.
  int rc = ::posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (rc != 0) throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
  return pid;
}

// An exit with code 3 gives 3; an end by a signal gives -1, which no exit code can equal.
int decode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

}  // namespace

ProgramResult runProgram(const std::vector<std::string>& argv, Milliseconds limit, const std::string& input) {
  Pipe in, out, err;
  int pid = spawn(argv, in.read, out.write, err.write, {});
  // The program has its own copies now. If out.write or err.write stayed open here, reading would
  // never reach the end of the output.
  closeFd(in.read);
  closeFd(out.write);
  closeFd(err.write);
  ProgramResult result;
  const auto end = Clock::now() + limit;
  std::size_t written = 0;
  if (input.empty()) closeFd(in.write);
  ::signal(SIGPIPE, SIG_IGN);
  while (out.read >= 0 || err.read >= 0) {
    // poll skips entries with a negative descriptor and leaves their revents at 0, so closed pipes
    // can keep their places.
    pollfd fds[3] = {{out.read, POLLIN, 0}, {err.read, POLLIN, 0}, {in.write, POLLOUT, 0}};
    int rc = ::poll(fds, 3, remainingMs(end));
    if (rc < 0 && errno == EINTR) continue;
    // The limit also applies when the program has ended but a descendant still holds an output
    // open. What was read so far stays in the result.
    if (rc == 0) {
      result.timedOut = true;
      ::kill(-pid, SIGKILL);
      break;
    }
    char buffer[65536];
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        // End of output is taken from read returning 0, not from the hang-up flag, because a
        // closed pipe can still hold unread data.
        closeFd(i == 0 ? out.read : err.read);
      }
    }
    if (fds[2].fd >= 0 && fds[2].revents != 0) {
      ssize_t n = ::write(in.write, input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      // A program may end without reading all its input; the failed write then only closes the
      // pipe, and its output is still collected.
      if (n < 0 || written == input.size()) closeFd(in.write);
    }
  }
  // The loop can end with input left over. Closing the pipe before waitpid lets a program that is
  // still reading see the end of its input.
  closeFd(in.write);
  closeFd(out.read);
  closeFd(err.read);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Descendants that kept the group alive do not outlive the call.
  ::kill(-pid, SIGKILL);
  result.exitCode = decode(status);
  result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return result;
}

// Hands the thread a pointer to `work`, not a copy, which holds because the thread is joined
// before the return. False means that no thread was made and `work` did not run, for instance when
// the stack size was refused.
bool runOnStackOf(std::size_t stackBytes, const std::function<void()>& work) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  pthread_t thread;
  auto run = [](void* argument) -> void* {
    (*static_cast<const std::function<void()>*>(argument))();
    return nullptr;
  };
  const bool made = pthread_attr_setstacksize(&attributes, stackBytes) == 0 &&
                    pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&work)) == 0;
  pthread_attr_destroy(&attributes);
  if (made) pthread_join(thread, nullptr);
  return made;
}

// Checks once more after the deadline, so a change during the last sleep still counts and a
// deadline of 0 means exactly one check.
bool waitUntil(const std::function<bool()>& condition, Milliseconds deadline, Milliseconds interval) {
  const auto end = Clock::now() + deadline;
  while (Clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(interval);
  }
  return condition();
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const Options& options) {
  std::optional<Pipe> in, out;
  int outFd = -1, errFd = -1;
  if (options.pipeStdin) in.emplace();
  if (options.pipeStdout) {
    out.emplace();
    outFd = out->write;
  } else if (!options.stdoutFile.empty()) {
    // With O_APPEND a program started again adds to the file, and two descriptors on one file do
    // not overwrite each other.
    outFd = ::open(options.stdoutFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  }
  if (!options.stderrFile.empty()) {
    errFd = ::open(options.stderrFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  }
  // The destructor does not run for an object whose constructor throws, so the descriptors opened
  // so far are closed here. outFd covers out->write.
  try {
    pid_ = spawn(argv, in ? in->read : -1, outFd, errFd, options.environment);
  } catch (...) {
    if (in) {
      closeFd(in->read);
      closeFd(in->write);
    }
    if (out) closeFd(out->read);
    closeFd(outFd);
    closeFd(errFd);
    throw;
  }
  if (in) {
    closeFd(in->read);
    stdin_ = in->write;
  }
  if (out) stdout_ = out->read;
  closeFd(outFd);
  closeFd(errFd);
  ::signal(SIGPIPE, SIG_IGN);
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv) : ChildProcess(argv, Options()) {}

ChildProcess::~ChildProcess() {
  stop();
  closeFd(stdin_);
  closeFd(stdout_);
}

// Serves lines from buffered_ before it polls. After reading "a\nb" it returns "a" and keeps "b"
// for the next call; a last piece without a newline is never returned as a line.
std::optional<std::string> ChildProcess::readLine(Milliseconds deadline) {
  const auto end = Clock::now() + deadline;
  while (true) {
    auto newline = buffered_.find('\n');
    if (newline != std::string::npos) {
      std::string line = buffered_.substr(0, newline);
      buffered_.erase(0, newline + 1);
      return line;
    }
    if (stdout_ < 0) return std::nullopt;
    pollfd fd{stdout_, POLLIN, 0};
    int rc = ::poll(&fd, 1, remainingMs(end));
    if (rc < 0 && errno == EINTR) continue;
    if (rc <= 0) return std::nullopt;
    char buffer[4096];
    ssize_t n = ::read(stdout_, buffer, sizeof buffer);
    if (n > 0) {
      buffered_.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      closeFd(stdout_);
    }
  }
}

// Returns false once stdin_ is closed or was not piped, even for empty input. With SIGPIPE
// ignored, a program that has gone shows as a failed write instead of ending the test.
bool ChildProcess::write(const std::string& bytes) {
  std::size_t done = 0;
  while (stdin_ >= 0 && done < bytes.size()) {
    ssize_t n = ::write(stdin_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return stdin_ >= 0;
}

void ChildProcess::closeStdin() { closeFd(stdin_); }

// waitpid hands out an exit status only once, so the first call that sees the end stores it in
// status_, and later calls answer from there.
bool ChildProcess::running() {
  if (status_ || pid_ < 0) return false;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) == pid_) {
    status_ = decode(status);
    return false;
  }
  return true;
}

// An empty result means that the program is still running; it is not stopped here.
std::optional<int> ChildProcess::wait(Milliseconds deadline) {
  if (waitUntil([this] { return !running(); }, deadline, Milliseconds(5))) return status_;
  return std::nullopt;
}

// Asks with SIGTERM first and uses SIGKILL only when the grace time runs out. The status is reaped
// on either path, so no zombie is left.
void ChildProcess::stop(Milliseconds grace) {
  if (pid_ < 0) return;
  if (running()) {
    ::kill(-pid_, SIGTERM);
    if (!wait(grace)) {
      ::kill(-pid_, SIGKILL);
      int status = 0;
      while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
      status_ = decode(status);
    }
  }
  // Whatever the program left in its group goes with it.
  ::kill(-pid_, SIGKILL);
}

// Binds to port 0, which lets the system choose, and reads the choice back. Nothing holds the port
// after the return, unlike with RefusingPort.
unsigned short freePort() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (fd >= 0) ::close(fd);
    throw std::runtime_error("freePort: " + std::string(std::strerror(errno)));
  }
  ::close(fd);
  return ntohs(address.sin_port);
}

// The socket is bound but never listens, so connections to it are refused, and no other program
// can be given the port while the object lives.
RefusingPort::RefusingPort(const std::string& address) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in socketAddress{};
  socketAddress.sin_family = AF_INET;
  socklen_t length = sizeof socketAddress;
  if (fd_ < 0 || ::inet_pton(AF_INET, address.c_str(), &socketAddress.sin_addr) != 1 ||
      ::bind(fd_, reinterpret_cast<sockaddr*>(&socketAddress), sizeof socketAddress) != 0 ||
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&socketAddress), &length) != 0) {
    if (fd_ >= 0) ::close(fd_);
    throw std::runtime_error("RefusingPort on " + address + ": " + std::strerror(errno));
  }
  port_ = ntohs(socketAddress.sin_port);
}

RefusingPort::~RefusingPort() { ::close(fd_); }

}  // namespace vesk::testbench
