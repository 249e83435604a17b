#pragma once
// The transcript of a run: who ran which product where, when, and whether it
// crashed; written scrambled as <transcripts folder>/<run GUID>.utt.

#include <platform/atomic_file.h>

#include <memory>
#include <mutex>
#include <string>

#include "util/UTUtilities.h"

class TiXmlDocument;

namespace meterly {

class CUTConfigManager;

/// The printed transcript document (plain XML) of the current state of `config`:
/// a fresh `guid` each call, `session` the run's transcript name.
std::string BuildTranscriptText(CUTConfigManager& config);

/// Process-wide singleton made and destroyed by the transcript manager.
/// Calls are serialised by its own lock.
class CMLSerializer {
 public:
  CMLSerializer();
  /// Writes the transcript a last time (when product information is set).
  virtual ~CMLSerializer();

  /// Writes the transcript file. Throws CUTException when it cannot be written
  /// (the facade then answers -201 or -400). Without product information it
  /// logs and writes nothing.
  void Serialize();

 private:
  void Write(vesk::platform::ReplaceSync sync);
  std::mutex lock_;
};

/// The transcript manager's entry for the facade: true when the transcript
/// was written (or there was nothing to write), false on any failure.
bool SerializeTranscript();

}  // namespace meterly
