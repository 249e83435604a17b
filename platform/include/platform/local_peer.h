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

/// A folder for the user's local sockets that no other user can enter:
/// <runtime folder>/vesk-sockets, else <temporary folder>/vesk-sockets-<uid>.
/// It is created with mode 0700 when missing; an existing one is used only
/// when it is a real folder (no symbolic link) owned by the user with mode 0700.
/// Empty when no such folder can be had.
std::filesystem::path privateSocketFolder();

/// True when a process with id `pid` exists (it may belong to another user).
bool processExists(long pid);

}  // namespace vesk::platform
