#include "upload_request.h"

#include <fstream>
#include <system_error>

#include "UTUtf8.h"

namespace meterly {

namespace {

constexpr std::string_view kCrlf = "\r\n";

std::uint64_t fileSize(const std::filesystem::path& path) {
  std::error_code error;
  if (path.empty() || !std::filesystem::is_regular_file(path, error)) return 0;
  std::uintmax_t size = std::filesystem::file_size(path, error);
  return error ? 0 : size;
}

void writePartHead(std::string& stream, std::string_view name) {
  stream += "--";
  stream += kUploadBoundary;
  stream += kCrlf;
  stream += "Content-Disposition: form-data; name=\"";
  stream += name;
  stream += "\"";
  stream += kCrlf;
  stream += kCrlf;
}

std::string orNoValue(const std::u16string& value) { return value.empty() ? "NoValue" : ToUtf8(value); }

}  // namespace

std::string uploadContentTypeHeader() {
  return "Content-Type: multipart/form-data; boundary=" + std::string(kUploadBoundary);
}

void WriteFormField(std::string& stream, std::string_view name, std::string_view value, LogNotes& notes) {
  writePartHead(stream, name);
  stream += value;
  stream += kCrlf;
  notes.push_back({5, "\r\n" + std::string(name) + "=" + std::string(value) + "\r\n"});
}

void WriteFormField(std::string& stream, std::string_view name, std::int64_t value, LogNotes& notes) {
  writePartHead(stream, name);
  stream += std::to_string(value);
  stream += kCrlf;
  notes.push_back({5, "\r\n" + std::string(name) + "=" + std::to_string(value) + "\r\n"});
}

void WriteIdentifyingFields(std::string& stream, const UploadFields& f, LogNotes& notes) {
  auto text = [&](std::string_view name, const std::string& value) {
    WriteFormField(stream, name, value, notes);
  };
  text("TNWK_LOGIN", orNoValue(f.signInId));
  text("PROD_LANG", ToUtf8(f.language));
  text("SERIAL_NUM", ToUtf8(f.serialNumber));
  text("VESK_COUNTRY", ToUtf8(f.countryCode));
  text("RELEASE_TYPE", ToUtf8(f.releaseType));
  text("PROD_LINE_ID", ToUtf8(f.productLineId));
  text("RELEASE_ID", ToUtf8(f.releaseId));
  text("LIC_PROD_LINE_ID", ToUtf8(f.licenseProductLineId));
  text("LIC_RELEASE_ID", ToUtf8(f.licenseReleaseId));
  text("LIC_RELEASE_TYPE", ToUtf8(f.licenseReleaseType));
  text("PROGRAM_TYPE", orNoValue(f.programType));
  text("NT_LOGIN", ToUtf8(f.loginName));
  text("OS_LOCALE_ID", "1033");
  WriteFormField(stream, "GMT_OFFSET", std::int64_t{f.gmtOffsetMinutes}, notes);
  text("UT_COMP_VER", ToUtf8(f.clientVersion));
  WriteFormField(stream, "CLIENT_MODE", std::int64_t{f.clientMode}, notes);
  text("MACHINE_NAME", ToUtf8(f.machineName));
  text("HIDDEN_PARAM_1", ToUtf8(f.hashedUserName));
  text("HIDDEN_PARAM_2", ToUtf8(f.hashedProductId));
  text("HIDDEN_PARAM_3", ToUtf8(f.hashedVolumeSerial));
}

UploadBodyResult BuildUploadRequest(const UploadFields& fields, const std::filesystem::path& archive,
                                    std::string& body, LogNotes& notes) {
  notes.push_back({5, "\nRequest:\n"});
  WriteIdentifyingFields(body, fields, notes);
  if (fileSize(archive) == 0) {
    WriteFormField(body, "PAYLOAD_PRESENT", std::int64_t{0}, notes);
    body += "--";
    body += kUploadBoundary;
    body += "--";
    return UploadBodyResult::WithoutPayload;
  }
  WriteFormField(body, "PAYLOAD_PRESENT", std::int64_t{1}, notes);
  body += "--";
  body += kUploadBoundary;
  body += kCrlf;
  body += "Content-Disposition: form-data; name=\"UsageFile\"; filename=\"";
  body += archive.filename().string();
  body += "\"";
  body += kCrlf;
  body += "Content-Type: application/x-zip-compressed";
  body += kCrlf;
  body += kCrlf;
  std::uint64_t size = fileSize(archive);
  if (size == 0) return UploadBodyResult::PayloadError;
  std::ifstream in(archive, std::ios::binary);
  if (!in) return UploadBodyResult::PayloadError;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad() || bytes.size() != size) return UploadBodyResult::PayloadError;
  body += bytes;
  body += kCrlf;
  body += "--";
  body += kUploadBoundary;
  body += "--";
  return UploadBodyResult::WithPayload;
}

}  // namespace meterly
