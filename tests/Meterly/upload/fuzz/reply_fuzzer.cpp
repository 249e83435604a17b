// libFuzzer entry point for the reply reader: any bytes a server or a proxy
// may send back. Built by scripts/fuzz-reply-reader with clang; the corpus
// beside this file is replayed by the tests in every build.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "upload_reply.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  meterly::LogNotes notes;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  meterly::ReadUploadReply(bytes, 0, notes);
  meterly::UploadReply reply;
  meterly::ParseUploadResponse(bytes, reply, notes);
  return 0;
}
