// The request body byte for byte, the reply reader's decisions, the byte queue
// and the dialog's text table.
#include <gtest/gtest.h>
#include <testbench/testbench.h>

#include <algorithm>
#include <filesystem>

#include "UTUtf8.h"
#include "proxy_dialog_texts.h"
#include "proxy_discovery.h"
#include "response_buffer.h"
#include "upload_reply.h"
#include "upload_request.h"

namespace fs = std::filesystem;
using namespace vesk::testbench;

using namespace meterly;

namespace {

const std::string B = "-------------------------------ceb3bc13bbea0941a04b2f8226f5d7ea";

UploadFields sampleFields() {
  UploadFields f;
  f.signInId = u"";
  f.language = u"";
  f.serialNumber = u"SN-1";
  f.countryCode = u"DE";
  f.releaseType = u"Retail";
  f.productLineId = u"PL";
  f.releaseId = u"R1";
  f.licenseProductLineId = u"LPL";
  f.licenseReleaseId = u"LR";
  f.licenseReleaseType = u"LT";
  f.programType = u"";
  f.loginName = u"jörg";
  f.gmtOffsetMinutes = -330;
  f.clientVersion = u"1.0.0.0";
  f.clientMode = 0;
  f.machineName = u"host";
  f.hashedUserName = u"UNKNOWN";
  f.hashedProductId = std::u16string(64, u'A');
  f.hashedVolumeSerial = u"UNKNOWN";
  return f;
}

std::string part(const std::string& name, const std::string& value) {
  return "--" + B + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
}

std::string expectedFields() {
  return part("TNWK_LOGIN", "NoValue") + part("PROD_LANG", "") + part("SERIAL_NUM", "SN-1") +
         part("VESK_COUNTRY", "DE") + part("RELEASE_TYPE", "Retail") + part("PROD_LINE_ID", "PL") +
         part("RELEASE_ID", "R1") + part("LIC_PROD_LINE_ID", "LPL") + part("LIC_RELEASE_ID", "LR") +
         part("LIC_RELEASE_TYPE", "LT") + part("PROGRAM_TYPE", "NoValue") + part("NT_LOGIN", "j\xc3\xb6rg") +
         part("OS_LOCALE_ID", "1033") + part("GMT_OFFSET", "-330") + part("UT_COMP_VER", "1.0.0.0") +
         part("CLIENT_MODE", "0") + part("MACHINE_NAME", "host") + part("HIDDEN_PARAM_1", "UNKNOWN") +
         part("HIDDEN_PARAM_2", std::string(64, 'A')) + part("HIDDEN_PARAM_3", "UNKNOWN");
}

}  // namespace

TEST(UploadRequest, BodyWithArchiveCarriesItsBytesUnchanged) {
  fs::path folder = TestHome::makeTempDir("body");
  fs::path archive = folder / "{0B2C1D4E-0000-4000-8000-00000000CAFE}.zip";
  std::string zipBytes("PK\x03\x04\0\r\n--\xff", 11);
  zipBytes += std::string(5000, '\x01');
  writeFile(archive, zipBytes);
  std::string body;
  LogNotes notes;
  ASSERT_EQ(BuildUploadRequest(sampleFields(), archive, body, notes), UploadBodyResult::WithPayload);
  EXPECT_EQ(body, expectedFields() + part("PAYLOAD_PRESENT", "1") + "--" + B +
                      "\r\nContent-Disposition: form-data; name=\"UsageFile\"; filename=\"" +
                      archive.filename().string() +
                      "\"\r\nContent-Type: application/x-zip-compressed\r\n\r\n" + zipBytes + "\r\n--" + B +
                      "--");
  EXPECT_EQ(uploadContentTypeHeader(), "Content-Type: multipart/form-data; boundary=" + B);
  // Each field is noted for the log in its own form.
  ASSERT_GE(notes.size(), 22u);
  EXPECT_EQ(notes[0].text, "\nRequest:\n");
  EXPECT_EQ(notes[1].text, "\r\nTNWK_LOGIN=NoValue\r\n");
  EXPECT_EQ(notes[14].text, "\r\nGMT_OFFSET=-330\r\n");
}

TEST(UploadRequest, MissingOrEmptyArchiveGoesWithoutPayload) {
  fs::path folder = TestHome::makeTempDir("body");
  writeFile(folder / "empty.zip", "");
  for (const fs::path& archive : {fs::path(), folder / "missing.zip", folder / "empty.zip", folder}) {
    SCOPED_TRACE(archive.string());
    std::string body;
    LogNotes notes;
    ASSERT_EQ(BuildUploadRequest(sampleFields(), archive, body, notes), UploadBodyResult::WithoutPayload);
    EXPECT_EQ(body, expectedFields() + part("PAYLOAD_PRESENT", "0") + "--" + B + "--");
  }
}

TEST(UploadReply, ReadsStatusSessionAndMapsAcceptedStatuses) {
  const std::string root = "<?xml version=\"1.0\"?><R>";
  // Nesting whose depth a count of openings and closings would miss: closings
  // in text, in attribute values and in comments, and a start byte of 0x7F.
  // Each is deep enough to overflow the parser's stack.
  auto repeated = [](const std::string& level, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += level;
    return text;
  };
  const std::vector<std::string> deep = {repeated("<a>", 2000), repeated("<a>/>", 100000),
                                         repeated("<a x=\"</\">", 100000), repeated("<a><!--</-->", 80000),
                                         repeated("<\x7F>", 200000)};
  // Attributes: the parser looks each new one up among the element's others,
  // so a reply of many takes a time that grows with their square.
  std::string attributes = "<a";
  for (int i = 0; i < 5000; ++i) attributes += " b" + std::to_string(i) + "=\"\"";
  attributes += "/>";
  struct Case {
    std::string bytes;
    int result;
    std::int32_t status;  // stored afterwards, starting from 0
    std::u16string session;
  };
  std::vector<Case> cases = {
      {root + "<REQ_SESSION_ID>s-1</REQ_SESSION_ID><REQ_STATUS_CODE>199</REQ_STATUS_CODE></R>", 0, 199,
       u"s-1"},
      // Other bytes before the declaration, e.g. a proxy's page; only the status element.
      {"HTTP junk <html>" + root + "<REQ_STATUS_CODE>189</REQ_STATUS_CODE></R>", 0, 199, u""},
      {root + "<REQ_STATUS_CODE>190</REQ_STATUS_CODE></R>", 0, 199, u""},
      {root + "<REQ_STATUS_CODE> -100xyz</REQ_STATUS_CODE></R>", 0, 199, u""},
      {root + "<REQ_STATUS_CODE>120</REQ_STATUS_CODE></R>", 9, 120, u""},
      {root + "<REQ_STATUS_CODE>500</REQ_STATUS_CODE></R>", 8, 500, u""},
      {root + "<REQ_STATUS_CODE>+0199</REQ_STATUS_CODE></R>", 0, 199, u""},
      {root + "<REQ_STATUS_CODE>99999999999</REQ_STATUS_CODE></R>", 8, 2147483647, u""},
      // Not a number: nothing stored, the status keeps its 0.
      {root + "<REQ_STATUS_CODE>ok</REQ_STATUS_CODE></R>", 8, 0, u""},
      {root + "<REQ_STATUS_CODE></REQ_STATUS_CODE></R>", 10, 0, u""},
      {root + "<OTHER>199</OTHER></R>", 10, 0, u""},
      {root + "<X><REQ_STATUS_CODE>199</REQ_STATUS_CODE></X></R>", 10, 0, u""},  // only the root's children
      {root + "<REQ_STATUS_CODE>199</REQ_STATUS_CODE><REQ_STATUS_CODE>500</REQ_STATUS_CODE></R>", 0, 199,
       u""},
      {"<html><body>Proxy Authentication Required</body></html>", 7, 0, u""},
      {"<?xml version=\"1.0\"?>", 7, 0, u""},
      // Broken after the root began: what was read before the break counts.
      {"<?xml version=\"1.0\"?><R><unclosed></R>", 10, 0, u""},
      {"<?xml version=\"1.0\"?><r><REQ_STATUS_CODE>199</REQ_STATUS_CODE><bad></r>", 0, 199, u""},
      {"<?xml version=\"1.0\"?><r><REQ_STATUS_CODE>500</REQ_STATUS_CODE><bad", 8, 500, u""},
      {root + attributes + "<REQ_STATUS_CODE>199</REQ_STATUS_CODE></R>", 7, 0, u""},
      {"", 6, 0, u""},
      // The reply is a text: a NUL ends it before the declaration.
      {std::string("x\0<?xml version=\"1.0\"?><R><REQ_STATUS_CODE>199</REQ_STATUS_CODE></R>", 66), 7, 0, u""},
      // Many elements side by side are fine.
      {root + repeated("<i/>", 500) + "<REQ_STATUS_CODE>199</REQ_STATUS_CODE></R>", 0, 199, u""},
  };
  for (const std::string& nested : deep)
    cases.push_back({root + nested + "<REQ_STATUS_CODE>199</REQ_STATUS_CODE></R>", 7, 0, u""});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.substr(0, 120));
    LogNotes notes;
    ReplyOutcome outcome = ReadUploadReply(c.bytes, 0, notes);
    EXPECT_EQ(outcome.result, c.result);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.reply.sessionId, c.session);
  }
}

TEST(UploadReply, ADeepReplyLeavesAThreadOfSmallStackRunning) {
  // A few kilobytes, far below the reply's size limit; each level of nesting
  // costs the parser stack.
  std::string nested;
  for (int i = 0; i < 1020; ++i) nested += "<a>";
  struct Case {
    std::string bytes;
    int result;
  } cases[] = {
      {"<?xml version=\"1.0\"?><R><REQ_STATUS_CODE>199</REQ_STATUS_CODE>" + nested, 7},
      // What a real reply holds reads as before.
      {"<?xml version=\"1.0\"?><R><REQ_SESSION_ID>s</REQ_SESSION_ID><REQ_STATUS_CODE>199</REQ_STATUS_CODE>"
       "<EXT_DEP_STATUS_CODE>0</EXT_DEP_STATUS_CODE><EXT_DEP_EXCEPTION_MSG/></R>",
       0},
  };
  for (const Case& c : cases) {
    int result = -1;
    ASSERT_TRUE(vesk::testbench::runOnStackOf(64 * 1024, [&] {
      LogNotes notes;
      result = ReadUploadReply(c.bytes, 0, notes).result;
    }));
    EXPECT_EQ(result, c.result);
  }
}

TEST(UploadReply, NotesNameWhatIsMissingAndTheMappedStatus) {
  LogNotes notes;
  ReplyOutcome outcome = ReadUploadReply(
      "<?xml version=\"1.0\"?><R><REQ_STATUS_CODE>189</REQ_STATUS_CODE><EXT_DEP_EXCEPTION_MSG>m\xc3\xa9"
      "</EXT_DEP_EXCEPTION_MSG></R>",
      0, notes);
  EXPECT_EQ(outcome.result, 0);
  EXPECT_EQ(outcome.reply.exceptionMessage, u"mé");
  auto has = [&](int level, const std::string& text) {
    return std::any_of(notes.begin(), notes.end(),
                       [&](const LogNote& n) { return n.level == level && n.text == text; });
  };
  EXPECT_TRUE(has(1, "Cannot find REQ_SESSION_ID!!"));
  EXPECT_TRUE(has(1, "Cannot find EXT_DEP_STATUS_CODE!!"));
  EXPECT_TRUE(has(5, "This request is being sent without payload!!"));
  EXPECT_TRUE(has(5, "ExtDepStatusCode = 0, ExtDepExceptionMsg = [mé]"));

  notes.clear();
  outcome = ReadUploadReply("<?xml version=\"1.0\"?><R><REQ_STATUS_CODE>120</REQ_STATUS_CODE></R>", 0, notes);
  EXPECT_TRUE(has(3, "Server Return Error StatusCode 120!"));
  EXPECT_TRUE(has(3, "Server is restarting, wait to resend again!"));
}

TEST(ResponseBuffer, KeepsOrderAcrossBlocksAndEmptiesCompletely) {
  ResponseBuffer buffer;
  std::string in;
  for (int i = 0; i < 20000; ++i) in += static_cast<char>(i * 7);
  // Appends and reads of sizes around the block size, interleaved.
  std::string out;
  std::size_t at = 0;
  for (std::size_t n : {1u, 2039u, 2040u, 2041u, 3000u, 1u, 879u}) {
    EXPECT_EQ(buffer.Append(in.data() + at, n), n);
    at += n;
    char piece[1500];
    std::size_t got = buffer.Read(piece, sizeof piece);
    out.append(piece, got);
  }
  EXPECT_EQ(buffer.Size(), at - out.size());
  std::string rest(buffer.Size(), '\0');
  EXPECT_EQ(buffer.Read(rest.data(), rest.size() + 100), rest.size());
  out += rest;
  EXPECT_TRUE(out == in.substr(0, at));  // not printed: binary
  EXPECT_EQ(buffer.Size(), 0u);
  buffer.Append("abc", 3);
  buffer.Clear();
  EXPECT_EQ(buffer.Size(), 0u);
  char c;
  EXPECT_EQ(buffer.Read(&c, 1), 0u);
}

TEST(ProxyDialogTexts, EveryLocaleOfTheTableAndEnglishOtherwise) {
  const std::vector<std::pair<std::string, std::u16string>> rows = {
      {"en_US", u"Connect to "},      {"zh_CN", u"连接到 "},       {"cs_CZ", u"Připojit se "},
      {"de_DE", u"Verbinden mit "},   {"es_ES", u"Conectar con "}, {"fr_FR", u"Se connecter à "},
      {"hu_HU", u"Kapcsolódás ide "}, {"it_IT", u"Connetti a "},   {"ja_JP", u"接続先 "},
      {"ko_KR", u"연결 대상 "},       {"pl_PL", u"Połącz z "},     {"pt_BR", u"Conectar com "},
      {"pt_PT", u"Ligar a "},         {"ru_RU", u"Подключиться "}, {"zh_TW", u"連線到 "},
      {"", u"Connect to "},           {"Eng", u"Connect to "},     {"de", u"Connect to "}};
  for (const auto& [locale, connectTo] : rows) {
    SCOPED_TRACE(locale);
    const ProxyDialogTexts& texts = proxyDialogTexts(locale);
    EXPECT_EQ(texts.connectTo, connectTo);
    EXPECT_EQ(texts.connectTo.back(), u' ');
    const char16_t colon = locale == "zh_CN" ? u'：' : u':';
    EXPECT_EQ(texts.userName.back(), colon);
    EXPECT_EQ(texts.password.back(), colon);
    EXPECT_FALSE(texts.ok.empty());
    EXPECT_FALSE(texts.cancel.empty());
  }
  EXPECT_EQ(proxyDialogTexts("de_DE").cancel, u"Abbrechen");
  EXPECT_EQ(proxyDialogTexts("es_ES").ok, u"Aceptar");
  EXPECT_EQ(proxyDialogCaption(proxyDialogTexts("de_DE"), u"proxy:3128"), u"Verbinden mit  proxy:3128");
}

TEST(UploadProxy, ScriptAnswerWithPortWinsThenTheStaticProxyWithPort) {
  using vesk::platform::ProxyChoice;
  using vesk::platform::ProxyConfig;
  auto config = [](bool enabled, std::string server) {
    ProxyConfig c;
    c.enabled = enabled;
    c.server = std::move(server);
    return c;
  };
  auto choice = [](ProxyChoice::Outcome outcome, std::vector<std::string> proxies) {
    ProxyChoice c;
    c.outcome = outcome;
    c.proxies = std::move(proxies);
    return c;
  };
  struct Case {
    ProxyConfig config;
    std::optional<ProxyChoice> script;
    std::optional<std::string> proxy;
    std::string user = {};  ///< of the credentials that go with it
  };
  ProxyConfig withCredentials = config(true, "static:8080");
  withCredentials.credentials = {"u", "p"};
  const std::vector<Case> cases = {
      {config(true, "static:8080"), choice(ProxyChoice::Outcome::Proxy, {"pac:3128", "other:1"}), "pac:3128"},
      {config(true, "static:8080"), choice(ProxyChoice::Outcome::Direct, {}), "static:8080"},
      {config(true, "static:8080"), choice(ProxyChoice::Outcome::Failed, {}), "static:8080"},
      {config(true, "static:8080"), choice(ProxyChoice::Outcome::Proxy, {"pac-without-port"}), "static:8080"},
      {config(true, "static:8080"), std::nullopt, "static:8080"},
      {config(true, "bare-host"), std::nullopt, std::nullopt},
      {config(false, "static:8080"), std::nullopt, std::nullopt},
      {config(false, ""), choice(ProxyChoice::Outcome::Failed, {}), std::nullopt},
      // The configuration's credentials belong to its own proxy, not to one a script names.
      {withCredentials, std::nullopt, "static:8080", "u"},
      {withCredentials, choice(ProxyChoice::Outcome::Failed, {}), "static:8080", "u"},
      {withCredentials, choice(ProxyChoice::Outcome::Proxy, {"pac:3128"}), "pac:3128", ""},
  };
  for (const Case& c : cases) {
    const std::optional<UploadProxy> chosen = ChooseUploadProxy(c.config, c.script ? &*c.script : nullptr);
    ASSERT_EQ(chosen.has_value(), c.proxy.has_value());
    if (!chosen) continue;
    EXPECT_EQ(chosen->address, *c.proxy);
    EXPECT_EQ(chosen->credentials.user, c.user);
  }
}
