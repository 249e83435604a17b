// The send cycle: gather the transcripts (and a beta product's logs) up to the
// payload limit, zip them, post them, delete what the server accepted.

#include <platform/file_facts.h>

#include <filesystem>
#include <optional>
#include <system_error>

#include "config/UTConfigManager.h"
#include "core/UTSingleton.h"
#include "core/UTStatusCodes.h"
#include "data/UTTranscriptManager.h"
#include "upload/UTUploadServices.h"
#include "upload/UTZipper.h"
#include "upload/gather_rules.h"
#include "upload/upload_reply.h"
#include "util/UTLoggerManager.h"

namespace meterly {

namespace {

namespace fs = std::filesystem;

/// A file as it was when it went into the archive: deleted after acceptance
/// only while it is still the same file.
struct ArchivedFile {
  WideString path;
  vesk::platform::FileFacts facts;
};

std::optional<vesk::platform::FileFacts> factsOf(const WideString& path) {
  return vesk::platform::fileFacts(ToUtf8(path).c_str());
}

bool sameFacts(const std::optional<vesk::platform::FileFacts>& now, const vesk::platform::FileFacts& then) {
  return now && now->regular && now->size == then.size && now->modified == then.modified &&
         now->modifiedNs == then.modifiedNs;
}

/// Deletes an archived file only while it is still the file that was sent.
/// It is first moved aside under a name that gathering skips, so a rewrite
/// landing from then on (transcripts are replaced by rename) makes a new file
/// that stays. A rewrite that landed before the move shows in the facts: the
/// file goes back, unless a newer one has taken its place since.
void removeIfUnchanged(const ArchivedFile& file) {
  const fs::path path = ToPath(file.path);
  const fs::path aside = path.parent_path() / ("." + path.filename().string() + ".tmp-sent");
  std::error_code error;
  fs::rename(path, aside, error);
  if (error) return;
  if (sameFacts(factsOf(FromPath(aside)), file.facts)) {
    const std::string text = ToUtf8(file.path);
    UTLog(UT_LOG_DEVDBG, "Remove transcript file %s", text.c_str());
    fs::remove(aside, error);
    return;
  }
  // A hard link puts it back without replacing a newer file.
  fs::create_hard_link(aside, path, error);
  if (error && !fs::exists(path, error)) fs::rename(aside, path, error);
  fs::remove(aside, error);
}

/// Takes, in listing order, the files that fit under the limit; true while
/// more may be taken after them.
bool takeFiles(const std::vector<WideString>& candidates, std::uint64_t limit, std::uint64_t& total,
               std::vector<WideString>& gathered) {
  std::vector<std::uint64_t> sizes;
  for (const WideString& file : candidates) sizes.push_back(GetFileSize(file));
  std::size_t taken = TakeWithinLimit(sizes, limit, total);
  gathered.insert(gathered.end(), candidates.begin(),
                  candidates.begin() + static_cast<std::ptrdiff_t>(taken));
  return total <= limit;
}

/// The beta logs: a fresh copy of the current log and the rotated ones. Returns the copy's path.
WideString gatherLogs(CUTConfigManager& config, std::uint64_t limit, std::uint64_t& total,
                      std::vector<WideString>& gathered) {
  WideString copy;
  const WideString current = config.GetLogFilePath();
  const WideString folder = config.GetLogFolder();
  if (FileExists(current)) {
    WideString target = JoinPath(folder, u"METERLY_" + FormatFileStamp() + u".log");
    // A log the logger rotated in this same second has that name: it is never replaced.
    if (!FileExists(target) && CopyFileReplacing(current, target)) copy = target;
  }
  std::vector<WideString> listed;
  ListLogFiles(folder, listed);
  std::vector<WideString> logs;
  for (const WideString& file : listed)
    if (IsLogFileName(GetFileName(file, false)) && IsTrustedFile(file)) logs.push_back(file);
  takeFiles(logs, limit, total, gathered);
  return copy;
}

void gatherTranscripts(CUTConfigManager& config, std::uint64_t limit, std::uint64_t& total,
                       std::vector<WideString>& gathered) {
  // Logs that already passed the limit leave no room: the first product
  // folder's walk takes nothing, and the size is logged.
  for (const WideString& product : ListFolder(config.GetDataFolder(), true)) {
    std::vector<WideString> transcripts;
    for (const WideString& entry : ListFolder(JoinPath(product, u"Transcripts"), false))
      // A file someone else may have put there is not sent as this user's.
      if (IsTranscriptFileName(GetFileName(entry, false)) && IsTrustedFile(entry))
        transcripts.push_back(entry);
    if (!takeFiles(transcripts, limit, total, gathered)) {
      UTLog(UT_LOG_DEVDBG, "Transcript file size is %d, over max size, do not send more transcript!",
            static_cast<int>(std::min<std::uint64_t>(total, INT32_MAX)));
      return;
    }
  }
}

/// Zips the gathered files; the archived ones with their facts, or nothing
/// when the archive could not be completed.
std::optional<std::vector<ArchivedFile>> zipFiles(const WideString& archive,
                                                  const std::vector<WideString>& files) {
  std::vector<ArchivedFile> archived;
  CUTZipper zipper(archive);
  if (!zipper.IsOpen()) return std::nullopt;
  for (const WideString& file : files) {
    std::optional<vesk::platform::FileFacts> before = factsOf(file);
    if (!before || !zipper.AddFile(file)) continue;
    archived.push_back({file, *before});
  }
  if (!zipper.Close()) return std::nullopt;
  return archived;
}

}  // namespace

int CUTTranscriptManager::sendFile() {
  UTLog(UT_LOG_DEVDBG, "CUTTranscriptManager::sendFile()\n");
  CUTConfigManager* config = CUTSingleton<CUTConfigManager>::PeekInstance();
  if (!config) return kSendFailed;

  const std::string url = ToUtf8(config->GetReceivingURL());
  UTLog(UT_LOG_INFO, "Sending to Server %s\n", url.c_str());
  CUTUploadServices services(*config, *this);
  CUTHttpSender sender(url, services);

  // An archive left by an upload that never ended (its process was killed)
  // holds nothing that is not still on disk; this upload holds the sending lock.
  for (const WideString& entry : ListFolder(config->GetDataFolder(), false)) {
    if (!IsPayloadArchiveName(GetFileName(entry, false))) continue;
    const std::string stale = ToUtf8(entry);
    UTLog(UT_LOG_DEVDBG, "Remove stale payload file %s", stale.c_str());
    RemoveFile(entry);
  }

  WideString guid;
  NewGuidString(guid);
  const WideString archive = JoinPath(config->GetDataFolder(), guid + u".zip");
  const std::uint64_t limit =
      static_cast<std::uint64_t>(std::max<std::int64_t>(config->GetMaxPayloadSize(), 0));
  std::uint64_t total = 0;

  std::vector<WideString> gathered;
  WideString logCopy;
  try {
    if (config->IsBeta()) logCopy = gatherLogs(*config, limit, total, gathered);
    gatherTranscripts(*config, limit, total, gathered);
  } catch (...) {
    UTLog(UT_LOG_ERROR, "Gathering Transcript Files Error!");
  }

  std::vector<ArchivedFile> archived;
  bool complete = true;
  if (!gathered.empty()) {
    std::optional<std::vector<ArchivedFile>> zipped = zipFiles(archive, gathered);
    complete = zipped.has_value();
    if (zipped) archived = std::move(*zipped);
  }

  int result = kSendFailed;
  if (complete) {
    config->SetSendingFlag(true);
    UTLog(UT_LOG_INFO, "Start Sending Request....");
    std::u16string session;
    result = sender.Send(ToPath(archive), session);
  } else {
    // An incomplete archive would lose what did not make it in; nothing is sent.
    UTLog(UT_LOG_ERROR, "The payload archive could not be completed");
  }

  if (complete && REQ_STATUS_CODE.load() == kStatusAccepted) {
    UTLog(UT_LOG_INFO, "Send Payload Success!");
    // A file rewritten since it was zipped holds what the server has not seen.
    for (const ArchivedFile& file : archived) removeIfUnchanged(file);
    StopRetryTimer();
  } else {
    if (!logCopy.empty()) RemoveFile(logCopy);
    UTLog(UT_LOG_ERROR, "Send Payload fail, error=%d", result);
    if (result == kSendServerRestarting) {
      UTLog(UT_LOG_ERROR, "Send Payload fail due to ServerRestart, will try to resend");
      StartServerRestartTimer();
    } else {
      UTLog(UT_LOG_ERROR, "Send Payload fail due to Connection Time Out, will try to resend");
      StartRetryTimer();
    }
  }

  const std::string archiveText = ToUtf8(archive);
  UTLog(UT_LOG_DEVDBG, "Remove zip file %s", archiveText.c_str());
  if (FileExists(archive) && !RemoveFile(archive))
    UTLog(UT_LOG_ERROR, "Fail to remove payload file: %s", archiveText.c_str());
  return result;
}

}  // namespace meterly
