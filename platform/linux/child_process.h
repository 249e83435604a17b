#pragma once
// Pipes and the start of a child program, shared by the services that run one.

#include <sys/types.h>

#include <initializer_list>
#include <string>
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
                 std::initializer_list<std::pair<int, int>> descriptors, ProgramLookup lookup);

/// What a look at a started child finds.
enum class ChildState {
  Running,
  Ended,       ///< collected now; its status is known
  EndedUnseen  ///< already collected by the system, as in a host that ignores
               ///< SIGCHLD: it has ended, but its status is gone
};

/// Looks at the child `pid` without waiting; `status` receives its status when Ended.
ChildState lookAtChild(pid_t pid, int& status);

}  // namespace vesk::platform
