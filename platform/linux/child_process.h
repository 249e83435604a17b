#pragma once
// Pipes and the start of a child program, shared by the services that run one.

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "unique_fd.h"

namespace vesk::platform {

/// Both ends of a pipe; each closes on exec.
struct Pipe {
  UniqueFd read;
  UniqueFd write;
};

/// Opens a pipe into `pipe`; false when none can be made.
bool makePipe(Pipe& pipe);

/// How the child's program file is found.
enum class ProgramLookup { ExactPath, SearchPath };

/// Starts `arguments` (program first) with each descriptor pair's first member as the
/// child's second member; every descriptor above the highest given one is closed, those
/// below it that are not given are inherited. The child gets its own process group, so
/// that the caller can end whatever it started, and default signal handling and mask,
/// whatever the host process chose for itself. Returns its id or -1.
pid_t startChild(const std::vector<std::string>& arguments,
                 const std::vector<std::pair<int, int>>& descriptors, ProgramLookup lookup);

/// What a look at a started child finds.
enum class ChildState {
  Running,
  Ended,       ///< collected now; its status is known
  EndedUnseen  ///< already collected by the system, as in a host that ignores
               ///< SIGCHLD: it has ended, but its status is gone
};

/// Looks at the child `pid` without waiting; `status` receives its status when Ended.
ChildState lookAtChild(pid_t pid, int& status);

/// True when the system collects this process's children as they end (SIGCHLD
/// ignored, or SA_NOCLDWAIT): their status is then lost to waitpid().
bool childrenCollectedBySystem();

/// A started program whose end status can be learnt in any host.
struct WatchedChild {
  pid_t pid = -1;  ///< the process started; its group is the program's
  /// When set, a shell between this process and the program waits for the
  /// program and writes its status here, as a decimal number and a newline.
  UniqueFd report;
};

/// Starts `arguments` as startChild() does. With `throughShell`, a shell in
/// the same process group runs the program as its own child and reports the
/// program's status, so that it is known also when the system collects this
/// process's children or the host collects every child itself. `descriptors`
/// may give the program descriptors 0 to 2 only. `pid` is -1 when the program
/// cannot be found or started.
WatchedChild startWatchedChild(const std::vector<std::string>& arguments,
                               const std::vector<std::pair<int, int>>& descriptors, ProgramLookup lookup,
                               bool throughShell);

/// As lookAtChild(); a reporting shell that ended unseen gives the program's
/// status from its report (Ended), and EndedUnseen only without one.
ChildState lookAtWatchedChild(WatchedChild& child, int& status);

/// Turns a shell's report of an exit status ("0" to "255"; above 128 the
/// signal's number plus 128) into a wait status; nothing for another text.
std::optional<int> waitStatusFromReport(std::string_view report);

}  // namespace vesk::platform
