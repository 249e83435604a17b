#include <platform/process_memory.h>

#include <cstdio>

#include <malloc.h>
#include <unistd.h>

namespace vesk::platform {

std::size_t heapBytesInUse() {
  const struct mallinfo2 info = ::mallinfo2();
  // Small blocks from the arenas, and the large ones mapped on their own.
  return info.uordblks + info.hblkhd;
}

std::size_t residentBytes() {
  std::FILE* statm = std::fopen("/proc/self/statm", "re");
  if (!statm) return 0;
  unsigned long long size = 0, resident = 0;
  const bool read = std::fscanf(statm, "%llu %llu", &size, &resident) == 2;
  std::fclose(statm);
  return read ? static_cast<std::size_t>(resident) * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) : 0;
}

}  // namespace vesk::platform
