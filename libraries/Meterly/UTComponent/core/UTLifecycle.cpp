#include "core/UTLifecycle.h"

#include <openssl/crypto.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "core/UTSingleton.h"
#include "core/UTStatusCodes.h"

namespace meterly {

namespace {
std::atomic<bool> g_started{false};
std::atomic<bool> g_initialized{false};
std::atomic<bool> g_shuttingDown{false};
std::atomic<bool> g_unloading{false};
std::atomic<int> g_clientMode{0};

// The passes and sections. The mutex and the counts are trivially
// destructible: after the unload's section, which never ends, a late caller
// touches only them and is refused.
std::mutex g_passLock;
int g_passesHeld = 0;      // guarded by g_passLock
bool g_inSection = false;  // guarded by g_passLock
bool g_unloaded = false;   // guarded by g_passLock

std::condition_variable& PassesReturned() {
  static std::condition_variable changed;
  return changed;
}
}  // namespace

CUTManagerPass::CUTManagerPass() {
  std::lock_guard<std::mutex> guard(g_passLock);
  held_ = !g_inSection && !g_unloaded;
  if (held_) ++g_passesHeld;
}

CUTManagerPass::~CUTManagerPass() {
  if (!held_) return;
  std::lock_guard<std::mutex> guard(g_passLock);
  if (--g_passesHeld == 0 && g_inSection) PassesReturned().notify_all();
}

CUTLifecycleSection::CUTLifecycleSection(bool final) : final_(final) {
  std::unique_lock<std::mutex> guard(g_passLock);
  PassesReturned().wait(guard, [] { return !g_inSection || g_unloaded; });
  if (g_unloaded) return;
  g_inSection = true;
  g_unloaded = final_;
  entered_ = true;
  if (final_) PassesReturned().notify_all();  // sections waiting now are not entered
  PassesReturned().wait(guard, [] { return g_passesHeld == 0; });
}

CUTLifecycleSection::~CUTLifecycleSection() {
  if (!entered_ || final_) return;
  std::lock_guard<std::mutex> guard(g_passLock);
  g_inSection = false;
  PassesReturned().notify_all();
}

void WarmUpLifecycleStatics() { PassesReturned(); }

std::atomic<std::int32_t> REQ_STATUS_CODE{0};
std::atomic<std::int32_t> EXT_DEP_STATUS_CODE{0};

bool IsComponentStarted() { return g_started.load(); }
bool IsComponentInitialized() { return g_initialized.load(); }
bool IsComponentShuttingDown() { return g_shuttingDown.load(); }
void SetComponentStarted(bool value) { g_started.store(value); }
void SetComponentInitialized(bool value) { g_initialized.store(value); }
void SetComponentShuttingDown(bool value) { g_shuttingDown.store(value); }

bool IsLibraryUnloading() { return g_unloading.load(); }
void SetLibraryUnloading() { g_unloading.store(true); }

void InstallOpenSSLLocking() {
  // OpenSSL's first set-up registers its clean-up to run at exit, and at exit
  // it would run before the upload thread is stopped, which would then use
  // freed TLS state. Set up first, OpenSSL registers nothing; when the host
  // set it up before, its clean-up runs after this library's unload.
  OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
}
void RemoveOpenSSLLocking() {}

int GetClientMode() { return g_clientMode.load(); }
void SetClientMode(int mode) { g_clientMode.store(mode); }

}  // namespace meterly
