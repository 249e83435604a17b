#include "core/UTLifecycle.h"

#include <atomic>

#include "core/UTSingleton.h"
#include "core/UTStatusCodes.h"

namespace meterly {

namespace {
std::atomic<bool> g_started{false};
std::atomic<bool> g_initialized{false};
std::atomic<bool> g_shuttingDown{false};
std::atomic<bool> g_unloading{false};
std::atomic<int> g_clientMode{0};
}  // namespace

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

void InstallOpenSSLLocking() {}
void RemoveOpenSSLLocking() {}

int GetClientMode() { return g_clientMode.load(); }
void SetClientMode(int mode) { g_clientMode.store(mode); }

}  // namespace meterly
