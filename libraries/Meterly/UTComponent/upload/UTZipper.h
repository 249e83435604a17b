#pragma once
// One payload archive of the send cycle, on the ZIP writer at level 6.

#include <Meterly/Meterly.h>

#include "upload/zip_archive_writer.h"
#include "util/UTUtilities.h"

namespace meterly {

class CUTZipper : public CUTObject {
 public:
  /// Creates the archive at `path`; on failure the zipper holds no archive.
  explicit CUTZipper(const WideString& path);
  /// Closes an archive still open (its result is then lost: call Close() to see it).
  ~CUTZipper() override;
  CUTZipper(const CUTZipper&) = delete;
  CUTZipper& operator=(const CUTZipper&) = delete;

  /// Closes any open archive and creates a new one at `path`; false without a
  /// path or when the file cannot be created.
  bool Create(const WideString& path);
  /// Adds the file under the text after the path's last separator; true when
  /// the writer took it whole.
  bool AddFile(const WideString& path);
  /// Writes the central directory; true when the archive is complete.
  bool Close();
  bool IsOpen() const { return handle_ != nullptr; }

 private:
  ZipWriterHandle* handle_ = nullptr;
};

/// The entry name of a file: the text after the last "/" or "\" (the whole
/// path when it holds neither).
WideString ZipEntryName(const WideString& path);

}  // namespace meterly
