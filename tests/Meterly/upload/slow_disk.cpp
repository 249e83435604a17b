// A disk that is slow to confirm writes, for a host that preloads this: every
// fsync and fdatasync takes half a second before it does its work. (The
// project builds with hidden symbols: these must be seen.)
#include <dlfcn.h>
#include <time.h>

namespace {

void wait() {
  const timespec half{0, 500 * 1000 * 1000};
  nanosleep(&half, nullptr);
}

template <typename Call>
Call next(const char* name) {
  return reinterpret_cast<Call>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int fsync(int fd) {
  wait();
  return next<int (*)(int)>("fsync")(fd);
}

extern "C" __attribute__((visibility("default"))) int fdatasync(int fd) {
  wait();
  return next<int (*)(int)>("fdatasync")(fd);
}
