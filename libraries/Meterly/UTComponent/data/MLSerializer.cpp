#include "data/MLSerializer.h"

#include <platform/atomic_file.h>

#include <tinyxml.h>

#include <algorithm>
#include <cstdio>

#include "config/UTConfigManager.h"
#include "config/UTXMLConfig.h"
#include "core/UTException.h"
#include "core/UTLifecycle.h"
#include "core/UTSingleton.h"
#include "data/UTIdentity.h"
#include "util/UTLoggerManager.h"

namespace meterly {

namespace {

std::string PrintTranscript(const TiXmlDocument& document) {
  std::string text = PrintXmlDocument(document);
  if (text.empty()) throw CUTException(UT_SEVERITY_ERROR, u"printing the transcript failed", nullptr);
  return text;
}

// `text` without the characters XML 1.0 does not allow (the C0 controls but
// tab, line feed and carriage return; U+FFFE, U+FFFF): a strict reader would
// refuse the whole transcript for one of them.
std::string XmlCharacters(const std::string& text) {
  std::u16string wide = FromUtf8Lenient(text);
  wide.erase(std::remove_if(wide.begin(), wide.end(),
                            [](char16_t c) {
                              return (c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D) || c == 0xFFFE ||
                                     c == 0xFFFF;
                            }),
             wide.end());
  return ToUtf8(wide);
}

void AddText(TiXmlElement& parent, const char* name, const std::string& text, bool cdata = false) {
  TiXmlElement element(name);
  // A CDATA section is printed as it is: one that would hold its own end
  // marker goes as escaped text.
  std::string clean = XmlCharacters(text);
  if (cdata && clean.find("]]>") != std::string::npos) cdata = false;
  TiXmlText content(clean);
  content.SetCDATA(cdata);
  element.InsertEndChild(content);
  parent.InsertEndChild(element);
}

// The machine's OEM code page is UTF-8 on this platform.
std::string Oem(const WideString& text) { return ToUtf8(text); }
std::string Utf8(const WideString& text) { return ToUtf8(text); }

TiXmlElement BuildHeader(CUTConfigManager& config) {
  TiXmlElement header("header");

  TiXmlElement client("client");
  client.SetAttribute("version", XmlCharacters(Utf8(config.GetClientVersion())));
  client.SetAttribute("mode", std::to_string(GetClientMode()));
  client.SetAttribute("lastSendTimestamp", std::to_string(config.GetLastSendTimestamp(false)));
  header.InsertEndChild(client);

  WideString login;
  GetLoginName(login);
  AddText(header, "nt_login", Utf8(login));

  TiXmlElement signIn("tnwk_login");
  WideString id = config.GetSignInId();
  signIn.SetAttribute("id", id.empty() ? std::string("NoValue") : XmlCharacters(Utf8(id)));
  header.InsertEndChild(signIn);

  WideString domain;
  config.GetDomain(domain);
  AddText(header, "domain", Utf8(domain));
  WideString machine;
  GetMachineName(machine);
  AddText(header, "machine_name", Utf8(machine));

  TiXmlElement product("product");
  AddText(product, "product_line_id", Utf8(config.GetProductLineId()));
  AddText(product, "release_id", Utf8(config.GetReleaseId()));
  AddText(product, "serial_num", Utf8(config.GetSerialNumber()));
  AddText(product, "language", Utf8(config.GetLanguage()));
  AddText(product, "release_type", Utf8(config.GetReleaseType()));
  AddText(product, "platform", std::to_string(sizeof(void*) * 8));
  AddText(product, "license_product_line_id", Utf8(config.GetLicenseProductLineId()));
  AddText(product, "license_product_release_id", Utf8(config.GetLicenseProductReleaseId()));
  AddText(product, "license_product_release_type", Utf8(config.GetLicenseProductReleaseType()));
  WideString programType = config.GetProgramType();
  AddText(product, "program_type", programType.empty() ? std::string("-1") : Utf8(programType));
  header.InsertEndChild(product);

  AddText(header, "country_code", Utf8(config.GetCountryCode()));
  AddText(header, "gmt_offset", std::to_string(GetGmtOffsetMinutes()));
  AddText(header, "runtime_locale_id", "0");

  WideString osName, osLocale, osVersion;
  config.GetOSInfo(osName, osLocale, osVersion);
  TiXmlElement os("os");
  AddText(os, "name", Oem(osName), true);
  AddText(os, "platform", std::to_string(GetOSBitness()));
  AddText(os, "locale_id", Oem(osLocale));
  AddText(os, "service_pack", Oem(osVersion), true);
  AddText(os, "hash_os_product_id", Utf8(GetHashedProductID()), true);
  AddText(os, "hash_system_volume_serial", Utf8(GetHashedVolumeSerial()), true);
  AddText(os, "hash_os_user_name", Utf8(GetHashedUserName()), true);
  header.InsertEndChild(os);
  return header;
}

}  // namespace

std::string BuildTranscriptText(CUTConfigManager& config) {
  TiXmlDocument document;
  document.InsertEndChild(TiXmlDeclaration("1.0", "UTF-8", ""));
  TiXmlElement transcript("transcript");
  WideString guid;
  NewGuidString(guid);
  transcript.SetAttribute("guid", Utf8(guid));
  transcript.SetAttribute("session", XmlCharacters(Utf8(config.GetTranscriptFileName())));
  transcript.InsertEndChild(BuildHeader(config));

  TiXmlElement usage("usage_data");
  AddText(usage, "start_time", std::to_string(config.GetStartTime()));
  TiXmlElement end("end_time");
  end.SetAttribute("isCrash", std::to_string(config.GetCrashFlag()));
  end.InsertEndChild(TiXmlText(std::to_string(config.GetEndTime())));
  usage.InsertEndChild(end);
  transcript.InsertEndChild(usage);
  document.InsertEndChild(transcript);
  return PrintTranscript(document);
}

CMLSerializer::CMLSerializer() = default;

CMLSerializer::~CMLSerializer() {
  try {
    std::lock_guard<std::mutex> guard(lock_);
    // The last write, at CleanUp or unload, does not wait for the disk: on a
    // busy one that takes up to seconds, and the host is ending. The start's
    // and a crash's writes stay durable.
    Write(vesk::platform::ReplaceSync::ReadersOnly);
  } catch (const CUTException& e) {
    LogExceptionChain(e);
  } catch (...) {
  }
}

void CMLSerializer::Serialize() {
  std::lock_guard<std::mutex> guard(lock_);
  UTLog(UT_LOG_DEVDBG, "CMLSerializer::Serialize");
  Write(vesk::platform::ReplaceSync::Durable);
}

void CMLSerializer::Write(vesk::platform::ReplaceSync sync) {
  CUTConfigManager* config = CUTSingleton<CUTConfigManager>::PeekInstance();
  if (!config || !config->IsProductInfoSet()) {
    UTLog(UT_LOG_ERROR, "Product Info is not initialized, will not serialize into transcript file!");
    return;
  }
  std::string text = BuildTranscriptText(*config);
  WideString folder = config->GetTranscriptsFolder();
  if (folder.empty() || (!IsDirectory(folder) && !CreateFolderTree(folder, true)))
    throw CUTException(UT_SEVERITY_ERROR, (u"cannot create the transcripts folder " + folder).c_str(),
                       nullptr);
  WideString path = JoinPath(folder, config->GetTranscriptFileName() + u".utt");
  // Scrambled in memory and replaced in one step: a reader, or a process
  // killed at any moment, finds the old transcript or the new one, never a
  // truncated or plain file.
  if (!vesk::platform::replaceFile(ToPath(path), ScrambleBytes(text, ScrambleKey()), 0600, sync)) {
    std::string utf8 = ToUtf8(path);
    UTLog(UT_LOG_DEVDBG, "We don't have Write Permission to the transcript file %s", utf8.c_str());
    throw CUTException(UT_SEVERITY_ERROR, (u"cannot write the transcript file " + path).c_str(), nullptr);
  }
  std::string utf8 = ToUtf8(path);
  UTLog(UT_LOG_INFO, "Serializing file %s", utf8.c_str());
}

bool SerializeTranscript() {
  try {
    CMLSerializer* serializer = CUTSingleton<CMLSerializer>::GetInstance();
    if (!serializer) return false;
    serializer->Serialize();
    return true;
  } catch (const CUTException& e) {
    LogExceptionChain(e);
  } catch (...) {
  }
  UTLog(UT_LOG_ERROR, "Serialize Transcript File Error!!");
  return false;
}

}  // namespace meterly
