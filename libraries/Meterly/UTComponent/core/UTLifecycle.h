#pragma once
// The library's process-wide state flags and its load and unload steps.

namespace meterly {

/// Set by InitUTComponent's first step, cleared by CleanUp.
bool IsComponentStarted();
/// Set once InitUTComponent has built the transcript manager, cleared by CleanUp.
bool IsComponentInitialized();
/// Set by CleanUp (and by an unload without CleanUp) before the managers are
/// destroyed, cleared by InitUTComponent. The upload and its dialog stop at
/// their next check when it is set.
bool IsComponentShuttingDown();

void SetComponentStarted(bool value);
void SetComponentInitialized(bool value);
void SetComponentShuttingDown(bool value);

/// An entry point's hold on the managers for the length of one call. While
/// InitUTComponent, CleanUp or the unload builds or destroys them (inside a
/// CUTLifecycleSection) no pass is given, and the call answers as it does for
/// a library that is not initialised. A section begins only once every pass
/// given before it has been returned, so no manager is destroyed under a call.
/// Taking a pass never waits.
class CUTManagerPass {
 public:
  CUTManagerPass();
  ~CUTManagerPass();
  CUTManagerPass(const CUTManagerPass&) = delete;
  CUTManagerPass& operator=(const CUTManagerPass&) = delete;

  explicit operator bool() const { return held_; }

 private:
  bool held_;
};

/// Builds or destroys the managers alone: waits for another section and for
/// the passes held, and refuses passes until it ends. The unload's section
/// (`final`) never ends: no pass is given after it, and a section asked for
/// once it has begun is not entered.
class CUTLifecycleSection {
 public:
  explicit CUTLifecycleSection(bool final = false);
  ~CUTLifecycleSection();
  CUTLifecycleSection(const CUTLifecycleSection&) = delete;
  CUTLifecycleSection& operator=(const CUTLifecycleSection&) = delete;

  bool Entered() const { return entered_; }

 private:
  bool final_;
  bool entered_ = false;
};

/// Builds what the sections use, so that it outlives the unload's section.
void WarmUpLifecycleStatics();

/// OpenSSL 3 does its own locking: these install and remove no callbacks.
/// Install, at load, keeps OpenSSL from registering a clean-up at exit that
/// would run under the upload thread; Remove does nothing.
void InstallOpenSSLLocking();
void RemoveOpenSSLLocking();

/// The process-wide client mode sent with every upload (always 0).
int GetClientMode();
void SetClientMode(int mode);

}  // namespace meterly
