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

/// OpenSSL 3 does its own locking: these exist so that load and unload keep
/// their shape; they install and remove nothing.
void InstallOpenSSLLocking();
void RemoveOpenSSLLocking();

/// The process-wide client mode sent with every upload (always 0).
int GetClientMode();
void SetClientMode(int mode);

}  // namespace meterly
