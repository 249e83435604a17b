#include <platform/atomic_file.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk::platform {
namespace fs = std::filesystem;
namespace {

/// Closes a descriptor at scope end.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  bool close() {
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool syncFolder(const fs::path& folder) {
  Descriptor fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return fd.get() >= 0 && ::fsync(fd.get()) == 0;
}

}  // namespace

bool isTemporaryFileName(std::string_view fileName) {
  return !fileName.empty() && fileName.front() == '.' &&
         fileName.find(kTemporaryFileMarker) != std::string_view::npos;
}

bool replaceFile(const fs::path& path, std::string_view bytes, unsigned mode, ReplaceSync sync) {
  const bool durable = sync == ReplaceSync::Durable;
  if (path.empty() || !path.has_filename()) return false;
  const fs::path folder = path.parent_path();
  std::string temporary = (folder / ("." + path.filename().string())).string();
  temporary += kTemporaryFileMarker;
  temporary += "XXXXXX";
  // mkostemp creates the file new (O_EXCL) with mode 0600.
  Descriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
  if (fd.get() < 0) return false;
  const bool written = ::fchmod(fd.get(), static_cast<mode_t>(mode & 07777)) == 0 &&
                       writeAll(fd.get(), bytes) && (!durable || ::fsync(fd.get()) == 0) && fd.close();
  if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  // The rename is done; a failed folder sync only weakens durability, not atomicity.
  if (durable) syncFolder(folder);
  return true;
}

std::optional<std::string> readFile(const fs::path& path, std::size_t maxBytes) {
  // O_NONBLOCK: opening a FIFO planted at `path` must not wait for a writer.
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  std::string content;
  char buffer[16384];
  for (;;) {
    ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (got == 0) break;
    if (content.size() + static_cast<std::size_t>(got) > maxBytes) return std::nullopt;
    content.append(buffer, static_cast<std::size_t>(got));
  }
  return content;
}

}  // namespace vesk::platform
