#pragma once
// Well-known folders, private folders and the trust check for a user's files.
//
// Every call is thread-safe, does not throw and blocks only for the file
// system calls it makes. A folder that cannot be determined is an empty path.

#include <chrono>
#include <filesystem>
#include <string_view>

namespace vesk::platform {

/// The user's home folder: $HOME, else the password database's entry.
std::filesystem::path homeFolder();

/// Per-user application data: $XDG_DATA_HOME when it is an absolute path,
/// else <home>/.local/share. The folder need not exist.
std::filesystem::path userDataFolder();

/// Application data shared by all users of the machine: the deployment setting
/// COMMON_DATA_DIR (default /var/lib). Most users cannot write there; callers
/// treat a failed write as the normal case.
std::filesystem::path commonDataFolder();

/// The installation's read-only data: <prefix>/<datadir>/vesk, where <prefix>
/// is the folder above the one holding the module that contains `address`
/// (by default this code's own module) and <datadir> the build's
/// CMAKE_INSTALL_DATADIR, e.g. /usr/lib/libX.so gives /usr/share/vesk.
/// Empty when the module cannot be found.
std::filesystem::path programDataFolder(const void* address = nullptr);

/// Pure part of programDataFolder(): the data folder for a module at `modulePath`.
/// Skips a multiarch folder such as lib/x86_64-linux-gnu.
std::filesystem::path programDataFolderFor(const std::filesystem::path& modulePath);

/// The installation prefix of a module at `modulePath`: the folder above the
/// one holding it, skipping a multiarch folder (/usr/lib/x86_64-linux-gnu/libX.so
/// gives /usr). Empty for an empty path.
std::filesystem::path installationPrefixFor(const std::filesystem::path& modulePath);

/// The temporary folder: $TMPDIR when it is an absolute path, else /tmp.
std::filesystem::path temporaryFolder();

/// The user's runtime folder: $XDG_RUNTIME_DIR when it is an absolute path
/// owned by the user with mode 0700, else empty.
std::filesystem::path runtimeFolder();

/// Creates the folder `path` with mode 0700. Fails (false) when anything already
/// exists at `path`, including a symbolic link, or the parent does not exist.
bool createPrivateFolder(const std::filesystem::path& path);

/// Creates a new folder with mode 0700 directly under `parent`, named `prefix`
/// followed by six random characters, and returns its path; empty on failure.
/// Two calls never return the same folder.
std::filesystem::path createUniquePrivateFolder(const std::filesystem::path& parent,
                                                std::string_view prefix = "vesk-");

/// Creates `path` and every missing parent (mode 0755 less the umask).
/// True when `path` is a folder afterwards; false when it is something else.
bool createFolderTree(const std::filesystem::path& path);

/// Why a file is not to be trusted; Trusted when it may be used.
enum class FileTrust {
  Trusted,
  Missing,
  NotRegular,       // a folder, device, socket, ...
  SymbolicLink,     // the path's last component is a link
  ForeignOwner,     // owned by neither the user nor root
  WritableByOthers  // group or others may write
};

/// Checks that `path` names, without following a symbolic link in its last
/// component, an existing regular file owned by the calling user or root and
/// not writable by group or others.
FileTrust checkFileTrust(const std::filesystem::path& path);

/// How openOwnFile() opens a file.
enum class OwnFileAccess {
  ReadWrite,  // reading and writing anywhere in the file
  Append      // every write goes to the end
};

/// Opens the file at `path`, creating it with exactly `mode` when nothing is
/// there (the umask does not apply). Only a file that checkFileTrust() trusts
/// is opened: a symbolic link at `path` is not followed, and a file of another
/// user, one that group or others may write, or one with more than one hard
/// link (a name planted elsewhere for it) is refused. Returns a descriptor
/// that child programs do not inherit, for the caller to close with
/// closeOwnFile(); -1 when the file is refused or cannot be opened or made.
int openOwnFile(const std::filesystem::path& path, OwnFileAccess access, unsigned mode = 0600);

/// Closes a descriptor of openOwnFile(); -1 is ignored.
void closeOwnFile(int fd);

/// Takes the exclusive lock of the open file `fd` (flock), trying for at most
/// `limit`; false when another holder keeps it that long. Only someone who can
/// open the file can hold its lock, so a file of openOwnFile() is locked by its
/// user's processes alone. The lock ends when the descriptor is closed.
bool lockOwnFile(int fd, std::chrono::milliseconds limit);

}  // namespace vesk::platform
