// The exported C functions over an instance handle.
#include <Enrolwise/Enrolwise.h>

#include <QDir>
#include <QFileInfo>
#include <new>

#include "network/EWURIDiscoveryWebService.h"
#include "network/StartupProbe.h"
#include "wizard/WizardInstance.h"

using vesk::enrolwise::copyCappedString;
using vesk::enrolwise::CWizardInstance;

namespace vesk::enrolwise {

// A null text leaves the target as it was, while an empty one clears it. The limit counts UTF-16
// units and a negative one means no limit: "abcdef" with 4 gives "abcd", with -1 the whole text.
// The text must be zero-terminated, as it is read to its end before the cut.
void copyCappedString(const char16_t* text, QString& target, int maxLength) {
  if (!text) return;
  const QString whole = QString::fromUtf16(text);
  target = (maxLength < 0 || maxLength >= whole.size()) ? whole : whole.left(maxLength);
}

}  // namespace vesk::enrolwise

namespace {

CWizardInstance* instance(void* handle) { return static_cast<CWizardInstance*>(handle); }

}  // namespace

extern "C" {

// Both the nothrow new and the catch are needed: the first covers the object's own memory, the
// second whatever its constructor throws. No exception may cross into a C caller.
void* EWCreateInstance(void) {
  try {
    return new (std::nothrow) CWizardInstance;
  } catch (...) {
    return nullptr;
  }
}

// A null handle is harmless here, as delete ignores it. Any other must come from EWCreateInstance
// and be released once.
void EWReleaseInstance(void* handle) { delete instance(handle); }

void EWResetAttributes(void* handle) {
  if (handle) instance(handle)->reset();
}

void EWSetResourceLocation(void* handle, const char16_t* text, int maxLength) {
  if (handle) copyCappedString(text, instance(handle)->resourceLocation, maxLength);
}

void EWSetProductResourceValue(void* handle, int index, const char16_t* path) {
  if (!handle || (index != 0 && index != 1)) return;
  QString value;
  // A null path leaves the value empty, so the check below returns and the earlier resource file
  // stays set.
  copyCappedString(path, value, 255);
  value = QDir::fromNativeSeparators(value);
  // A folder of that name is no resource file.
  if (value.isEmpty() || !QFileInfo(value).isFile()) return;
  (index == 0 ? instance(handle)->productResourceFile0 : instance(handle)->productResourceFile1) = value;
}

void EWSetParentPID(void* handle, int processId) {
  if (handle) instance(handle)->parentPID = processId;
}

void EWSetCustomURLIniPath(void* handle, const char16_t* text, int maxLength) {
  if (handle) copyCappedString(text, instance(handle)->customUrlIniPath, maxLength);
}

void EWSetLocale(void* handle, const char16_t* name, int maxLength) {
  if (handle) copyCappedString(name, instance(handle)->localeName, maxLength);
}

int EWDetectInternet(void) { return vesk::enrolwise::internetReachable(); }

// An exception from the refresh reaches the C caller as 1.
int EWURIDiscover(void) {
  try {
    return vesk::enrolwise::refreshServiceURIs();
  } catch (...) {
    return 1;
  }
}

}  // extern "C"
