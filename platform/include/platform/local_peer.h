#pragma once
// Local sockets between the processes of one user: where they live and who is
// at the other end.
//
// Thread-safe, does not throw, blocks only for the file system calls it makes.

#include <cstdint>
#include <filesystem>
#include <string>

namespace vesk::platform {

/// The process and user at the other end of a connected local socket, as the
/// kernel recorded them when the connection was made.
struct LocalPeer {
  bool known = false;  ///< false when the descriptor is no connected local socket
  long processId = 0;
  long userId = -1;
};

/// Asks the kernel who is connected to the local socket `descriptor`.
LocalPeer localSocketPeer(std::intptr_t descriptor);

/// The effective user id of this process.
long currentUserId();

/// A folder for the user's local sockets that no other user can enter, the
/// first of: <runtime folder>/vesk-sockets, <temporary folder>/vesk-sockets-<uid>,
/// <home>/.vesk-sockets. A missing one is created with mode 0700; an existing
/// one is used only when it is a real folder (no symbolic link) owned by the
/// user with mode 0700, so a folder another user made first under the shared
/// temporary folder is passed over. Empty when none can be had; `why` then
/// names each folder looked at and what was wrong with it.
std::filesystem::path privateSocketFolder(std::string* why = nullptr);

/// Listens on a new local stream socket bound at `path` (mode 0600), with
/// `backlog` connections waiting at most. The descriptor is non-blocking and
/// closed on exec; -1 (with `why`) on failure. Anything at `path` is not removed.
int listenLocalSocket(const std::filesystem::path& path, int backlog, std::string* why = nullptr);

/// What acceptLocalSocket did.
enum class AcceptResult {
  Accepted,     ///< `accepted` holds the new connection's descriptor
  NoneWaiting,  ///< no connection is waiting
  Shed,         ///< the process is out of descriptors: the oldest waiting connection was closed
  Failed        ///< accepting failed otherwise (errno); try again later
};

/// Accepts one waiting connection of the listening socket `listening`; the new
/// descriptor is non-blocking and closed on exec. When the process has no
/// descriptor left, spare ones kept for this are given up so the waiting
/// connection can be taken off the queue and closed: the socket goes on
/// listening, and the queue does not stay full. The spares stay free for the
/// caller (to log, say) until the next call takes them again. Thread-safe.
AcceptResult acceptLocalSocket(int listening, int& accepted);

/// Closes a descriptor that listenLocalSocket or acceptLocalSocket gave.
void closeDescriptor(int descriptor);

/// The number of descriptors this process may have open (the soft limit).
long descriptorLimit();

/// True when a process with id `pid` exists (it may belong to another user).
bool processExists(long pid);

}  // namespace vesk::platform
