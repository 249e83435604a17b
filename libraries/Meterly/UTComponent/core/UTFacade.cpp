// The exported entry points and the library's load and unload.

#include <Meterly/Meterly.h>

#include <ace/Init_ACE.h>

#include <memory>
#include <mutex>
#include <new>
#include <optional>

#include "config/UTConfigCommon.h"
#include "config/UTConfigManager.h"
#include "config/UTXMLConfig.h"
#include "core/UTLifecycle.h"
#include "core/UTObjects.h"
#include "core/UTSingleton.h"
#include "data/MLSerializer.h"
#include "data/UTTranscriptManager.h"
#include "util/UTLoggerManager.h"
#include "util/UTStringConverter.h"

using namespace meterly;

namespace {

TarnwickUserInfo& ProcessUserInfo() {
  static TarnwickUserInfo user;
  return user;
}

std::mutex& UserInfoLock() {
  static std::mutex lock;  // trivially destructible: usable to the very end
  return lock;
}

// The sign-in name of a host record: up to `length` characters, or up to the
// first NUL for -1; empty for anything else.
WideString SignInText(const veskSTRING& name) {
  if (!name.text) return {};
  if (name.length > 0) return WideString(name.text, static_cast<std::size_t>(name.length));
  if (name.length == -1) return WideString(name.text);
  return {};
}

// A transcript manager reads the configuration from its constructor, daemon
// and timers, so the configuration goes only once no transcript manager exists
// and none can be built: one that another thread (RegisterCallbackFunction) is
// building is waited for and destroyed first.
void DestroyManagers() {
  CUTSingleton<CUTTranscriptManager>::DestroyInstanceThen([] {
    CUTSingleton<CUTConfigManager>::DestroyInstance();
    CUTSingleton<CUTConfigCommon>::DestroyInstance();
  });
}

// A sign-in name that SetUserID could not store while the library was not
// initialised: saved by the next GetUserID or InitUTComponent.
struct PendingSignIn {
  std::mutex lock;
  std::optional<WideString> name;
};

PendingSignIn& Pending() {
  // Never destroyed, since the unload may still use it; made in the library's
  // own storage, not on the heap, so that unloading leaves nothing behind.
  alignas(PendingSignIn) static unsigned char storage[sizeof(PendingSignIn)];
  static PendingSignIn* pending = new (storage) PendingSignIn;
  return *pending;
}

std::optional<WideString> TakePendingSignIn() {
  std::lock_guard<std::mutex> guard(Pending().lock);
  std::optional<WideString> name;
  name.swap(Pending().name);
  return name;
}

// Keeps `name` unless a newer one was handed in meanwhile.
void KeepPendingSignIn(WideString name) {
  std::lock_guard<std::mutex> guard(Pending().lock);
  if (!Pending().name) Pending().name = std::move(name);
}

// Stores `name` through `config` and logs it; true when the user file holds it.
bool StoreSignInName(CUTConfigManager& config, const WideString& name) {
  const bool stored = config.StoreTarnwickLogin(name);
  std::string oem = ToUtf8(name);
  UTLog(stored ? UT_LOG_DEVDBG : UT_LOG_WARNING, "Tarnwick Login value : %s%s", oem.c_str(),
        stored ? "" : " (kept; not in the file yet)");
  return stored;
}

// The configuration manager for an entry point holding `pass`: null when the
// library is not initialised or is being started or cleaned up.
CUTConfigManager* InitializedConfig(const CUTManagerPass& pass) {
  if (!pass || !IsComponentInitialized()) return nullptr;
  return CUTSingleton<CUTConfigManager>::PeekInstance();
}

// Unload (dlclose or process exit): stops what the host left running. The
// threads are joined here, so none runs on after the code is unmapped.
struct LibraryLifetime {
  // Statics that the unload still uses are built first, so that they are
  // destroyed after it.
  LibraryLifetime() {
    ScrambleKey();
    ConfigKeyTable();
    ClientVersion();
    ProcessUserInfo();
    WarmUpTimerStatics();
    WarmUpLifecycleStatics();
    InstallOpenSSLLocking();
  }
  ~LibraryLifetime() {
    try {
      // Waits for the entry point calls still running on other threads and
      // refuses later ones.
      CUTLifecycleSection section(true);
      if (IsComponentStarted() && IsComponentInitialized()) {
        if (CUTConfigManager* config = CUTSingleton<CUTConfigManager>::PeekInstance()) config->SaveUserFile();
        // An upload or a dialog in progress stops at its next check.
        SetComponentShuttingDown(true);
        DestroyManagers();
        ACE::fini();
        SetComponentInitialized(false);
        SetComponentStarted(false);
      }
      SetLibraryUnloading();
      DestroyManagers();
      ReapTimerThreads();
      RemoveOpenSSLLocking();
      CUTSingleton<CUTLoggerManager>::DestroyInstance();
    } catch (...) {
    }
  }
} g_lifetime;

}  // namespace

CUTProductInfo* CUTProductInfo::Create() { return new (std::nothrow) CUTProductInfoImp; }

CUTUserInfo* CUTUserInfo::Create() { return new (std::nothrow) CUTUserInfoImp; }

UTStatus CUTFacade::InitUTComponent() {
  try {
    CUTLifecycleSection section;
    if (!section.Entered()) return UT_ERR_FOLDER_ACCESS;
    if (IsComponentInitialized()) return UT_INITIALIZED;
    SetComponentStarted(true);
    SetComponentShuttingDown(false);
    if (ACE::init() == -1) return UT_ERR_ACE_INIT;
    SetClientMode(0);
    CUTSingleton<CUTConfigCommon>::GetInstance();
    CUTConfigManager* config = CUTSingleton<CUTConfigManager>::GetInstance();
    if (!config || !config->CheckFolderAccess()) {
      // A manager built over unwritable folders stays broken; the next
      // attempt builds a new one, so it can succeed once the folder is fixed.
      CUTSingleton<CUTConfigManager>::DestroyInstance();
      return UT_ERR_FOLDER_ACCESS;
    }
    bool managerExisted = CUTSingleton<CUTTranscriptManager>::PeekInstance() != nullptr;
    CUTTranscriptManager* manager = CUTSingleton<CUTTranscriptManager>::GetInstance();
    if (!manager) return UT_ERR_FOLDER_ACCESS;
    if (managerExisted) manager->RestartCheckTimer();  // built before the configuration was read
    SetComponentInitialized(true);

    // The stored sign-in name is not written back: the name read at load
    // would undo one that another process stored since. A name handed in
    // before, and not stored then, is; the manager keeps it until it is.
    if (auto pending = TakePendingSignIn()) {
      StoreSignInName(*config, *pending);
    } else {
      std::string login = ToUtf8(config->GetTarnwickLogin(false));
      UTLog(UT_LOG_DEVDBG, "Tarnwick Login value : %s", login.c_str());
    }

    std::string version = ToUtf8(config->GetClientVersion());
    UTLog(UT_LOG_DEVDBG, "client version : %s", version.c_str());
    return UT_INITIALIZED;
  } catch (...) {
    return UT_ERR_FOLDER_ACCESS;
  }
}

bool CUTFacade::InitProductInfo(const CUTProductInfo* product, const CUTUserInfo* user) {
  try {
    CUTManagerPass pass;
    CUTConfigManager* config = InitializedConfig(pass);
    return config && config->InitProductInfo(product, user);
  } catch (...) {
    return false;
  }
}

UTStatus CUTFacade::LogUsageData() {
  try {
    CUTManagerPass pass;
    CUTConfigManager* config = InitializedConfig(pass);
    if (!config) return UT_ERR_NOT_INITIALIZED;
    if (!config->IsProductInfoSet()) return UT_ERR_PRODUCT_INFO_NOT_SET;
    config->SetStartTime(NowSeconds());
    return SerializeTranscript() ? UT_USAGE_LOGGED : UT_ERR_USAGE_NOT_LOGGED;
  } catch (...) {
    return UT_ERR_USAGE_NOT_LOGGED;
  }
}

UTStatus CUTFacade::OnCrash() {
  try {
    CUTManagerPass pass;
    CUTConfigManager* config = InitializedConfig(pass);
    if (!config) return UT_ERR_NOT_INITIALIZED;
    if (!config->IsProductInfoSet()) return UT_ERR_PRODUCT_INFO_NOT_SET;
    config->SetCrashFlag(1);
    config->SetEndTime(NowSeconds());
    return SerializeTranscript() ? UT_CRASH_LOGGED : UT_ERR_CRASH_NOT_LOGGED;
  } catch (...) {
    return UT_ERR_CRASH_NOT_LOGGED;
  }
}

void CUTFacade::RegisterCallbackFunction(UTHostCallback callback) {
  try {
    CUTTranscriptManager::SetCallback(callback);
    // Built on demand, as the first use; while the library starts or cleans
    // up, the manager is that section's to build or destroy.
    CUTManagerPass pass;
    if (pass) CUTSingleton<CUTTranscriptManager>::GetInstance();
  } catch (...) {
  }
}

UTStatus CUTFacade::SetUserID(const CUTUserInfo* user) {
  if (!user) return UT_ERR_NO_USER;
  const WideString name = SignInText(user->GetSignInName());
  TakePendingSignIn();  // this name replaces one not stored before
  try {
    CUTManagerPass pass;
    // The process's manager keeps a name it could not save in its user file,
    // which saves it with its next save (a pass, CleanUp at the latest).
    if (CUTConfigManager* config = InitializedConfig(pass))
      return StoreSignInName(*config, name) ? UT_USER_STORED : UT_USER_KEPT;
    // Without it, a manager of its own for this one save; a save writes only
    // its own change, so the two never undo each other.
    std::unique_ptr<CUTConfigManager> standalone(CUTConfigManager::CreateStandalone());
    if (StoreSignInName(*standalone, name)) return UT_USER_STORED;
  } catch (...) {
  }
  KeepPendingSignIn(name);
  return UT_USER_KEPT;
}

const veskSTRING& CUTFacade::GetUserID() {
  TarnwickUserInfo& user = ProcessUserInfo();
  try {
    std::unique_ptr<CUTConfigManager> standalone(CUTConfigManager::CreateStandalone());
    // What the file holds; a name kept since SetUserID only once it holds that.
    WideString login = standalone->GetTarnwickLogin(false);
    if (auto pending = TakePendingSignIn()) {
      if (StoreSignInName(*standalone, *pending))
        login = *pending;
      else
        KeepPendingSignIn(std::move(*pending));
    }
    standalone.reset();
    std::unique_ptr<char16_t[]> copy(DuplicateWideText(login));
    std::lock_guard<std::mutex> guard(UserInfoLock());
    // -1 for an empty name, so that the record holds an empty text, not null.
    user.SetSignInName(veskSTRING{copy.get(), login.empty() ? -1 : static_cast<int32_t>(login.size())});
  } catch (...) {
  }
  return user.GetSignInName();
}

UTStatus CUTFacade::CleanUp() {
  try {
    // Waits for the entry point calls running on other threads; later ones
    // are refused until the managers are gone.
    CUTLifecycleSection section;
    if (!section.Entered() || !IsComponentInitialized()) return UT_ERR_NOT_INITIALIZED;
    if (CUTConfigManager* config = CUTSingleton<CUTConfigManager>::PeekInstance()) {
      config->SetEndTime(NowSeconds());
      // The last chance for a sign-in name the file could not take before.
      config->SaveUserFile();
    }
    SetComponentShuttingDown(true);
    DestroyManagers();
    ACE::fini();
    SetComponentInitialized(false);
    SetComponentStarted(false);
  } catch (...) {
  }
  return UT_CLEANED_UP;
}
