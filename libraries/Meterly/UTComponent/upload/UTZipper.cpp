#include "upload/UTZipper.h"

namespace meterly {

WideString ZipEntryName(const WideString& path) {
  std::size_t last = path.find_last_of(u"/\\");
  return last == WideString::npos ? path : path.substr(last + 1);
}

CUTZipper::CUTZipper(const WideString& path) { Create(path); }

CUTZipper::~CUTZipper() { Close(); }

bool CUTZipper::Create(const WideString& path) {
  if (path.empty()) return false;
  Close();
  handle_ = ZipArchiveWriter::CreateOnFile(path, 6);
  return handle_ != nullptr;
}

bool CUTZipper::AddFile(const WideString& path) {
  if (!handle_ || !FileExists(path)) return false;
  return ZipArchiveWriter::AddFile(handle_, ZipEntryName(path), path) == ZipOk;
}

bool CUTZipper::Close() {
  if (!handle_) return false;
  ZipResult result = ZipArchiveWriter::Close(handle_);
  handle_ = nullptr;
  return result == ZipOk;
}

}  // namespace meterly
