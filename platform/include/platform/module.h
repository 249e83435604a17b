#pragma once
// The shared library that contains some code, and keeping it loaded.
//
// Thread-safe, does not throw, does not block.

#include <filesystem>

namespace vesk::platform {

/// The absolute path of the loaded module (shared library or program) that
/// contains `address`, also for a library loaded by a relative name; empty
/// when no module contains it.
std::filesystem::path modulePath(const void* address);

/// The path of the module this function is linked into.
std::filesystem::path currentModulePath();

/// Keeps the module this function is linked into loaded until the process ends,
/// even after the host unloads it, so that threads it started never run
/// unmapped code. The module is found by its own loader entry, whatever name
/// (absolute, relative, found through a search path) it was loaded by.
/// Returns false when the module could not be pinned (the program itself is
/// always loaded and counts as pinned). Idempotent.
bool keepCurrentModuleLoaded();

}  // namespace vesk::platform
