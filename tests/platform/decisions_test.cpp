// The platform layer's pure decisions, each as a table.
#include <platform/atomic_file.h>
#include <platform/credential_prompt.h>
#include <platform/folders.h>
#include <platform/identity.h>
#include <platform/named_lock.h>
#include <platform/system_info.h>

#include <gtest/gtest.h>

#include <set>

using namespace vesk::platform;

TEST(OsRelease, ReadsNamesAndVersionFromEveryQuotingForm) {
  struct Case {
    const char* text;
    const char* product;
    const char* pretty;
    const char* versionText;
    int major, minor, build;
  } cases[] = {
      {"PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n"
       "VERSION=\"12 (bookworm)\"\nID=debian\n",
       "Debian GNU/Linux", "Debian GNU/Linux 12 (bookworm)", "12 (bookworm)", 12, 0, 0},
      {"NAME=Ubuntu\nVERSION_ID='22.04'\nPRETTY_NAME='Ubuntu 22.04.3 LTS'\n", "Ubuntu", "Ubuntu 22.04.3 LTS",
       "22.04", 22, 4, 0},
      {"# comment\nNAME=\"Say \\\"hi\\\"\"\nVERSION_ID=1.2.3.4\n\ngarbage line\n", "Say \"hi\"", "Say \"hi\"",
       "1.2.3.4", 1, 2, 3},
      {"NAME=Arch Linux\nBUILD_ID=rolling\n", "Arch Linux", "Arch Linux", "", 0, 0, 0},
      {"", "Linux", "Linux", "", 0, 0, 0},
      {"NAME=\"Fedora\"   \nVERSION_ID=39\r\n", "Fedora", "Fedora", "39", 39, 0, 0},
  };
  for (const Case& c : cases) {
    // Adds the input text to the failure message of the six checks below, which do not print it
    // themselves.
    SCOPED_TRACE(c.text);
    const SystemVersion v = parseOsRelease(c.text);
    EXPECT_EQ(v.productName, c.product);
    EXPECT_EQ(v.prettyName, c.pretty);
    EXPECT_EQ(v.versionText, c.versionText);
    EXPECT_EQ(v.major, c.major);
    EXPECT_EQ(v.minor, c.minor);
    EXPECT_EQ(v.build, c.build);
  }
}

// Reading stops at the first character that cannot belong to a version: "6.1.0-18-amd64" gives 6,
// 1, 0 and the 18 is not taken for a part, while "5.15.133+" keeps 133. Parts that are absent stay
// zero, as in "7", and a text without numbers gives three zeros.
TEST(OsRelease, KernelReleaseGivesVersionNumbers) {
  struct Case {
    const char* text;
    int major, minor, build;
  } cases[] = {{"6.1.0-18-amd64", 6, 1, 0}, {"5.15.133+", 5, 15, 133}, {"x", 0, 0, 0}, {"7", 7, 0, 0}};
  for (const Case& c : cases) {
    // A fresh object for each row, since the parser fills in the caller's object. With a shared
    // one, the "x" row could show 5.15.133 left over from the row before it.
    SystemVersion v;
    parseVersionNumbers(c.text, v);
    EXPECT_EQ(v.major, c.major) << c.text;
    EXPECT_EQ(v.minor, c.minor) << c.text;
    EXPECT_EQ(v.build, c.build) << c.text;
  }
}

// The columns are in order of precedence, and an empty value counts as not set, so the row
// starting with "" goes on to pt_BR. The first set value is final: POSIX gives en_US even though
// de_DE stands behind it. Whatever follows a dot or an at sign is cut off, which is also why
// C.UTF-8 is treated like C.
TEST(Locale, NameComesFromTheFirstSetVariableWithoutEncoding) {
  struct Case {
    const char* all;
    const char* messages;
    const char* lang;
    const char* name;
  } cases[] = {
      {nullptr, nullptr, nullptr, "en_US"},      {nullptr, nullptr, "de_DE.UTF-8", "de_DE"},
      {"fr_FR@euro", "de_DE", "it_IT", "fr_FR"}, {"", "pt_BR.utf8", "it_IT", "pt_BR"},
      {nullptr, nullptr, "C", "en_US"},          {"POSIX", nullptr, "de_DE", "en_US"},
      {nullptr, nullptr, "C.UTF-8", "en_US"},    {nullptr, nullptr, "ja", "ja"},
  };
  for (const Case& c : cases) {
    // A null pointer must not be streamed as text, so unset variables are printed as a dash.
    EXPECT_EQ(localeNameFrom(c.all, c.messages, c.lang), c.name)
        << (c.all ? c.all : "-") << " " << (c.messages ? c.messages : "-") << " " << (c.lang ? c.lang : "-");
  }
}

// Matching ignores case and takes a hyphen for an underscore, as "en-us" and "DE_de" show. An
// unlisted region falls back to its language, so de_LU gets the id of de_DE. An unknown or empty
// language gets the English id 1033.
TEST(Locale, IdsOfCommonLocalesWithEnglishAsFallback) {
  struct Case {
    const char* name;
    int id;
  } cases[] = {
      {"en_US", 1033}, {"de_DE", 1031}, {"fr_FR", 1036}, {"ja_JP", 1041}, {"en_GB", 2057}, {"zh_CN", 2052},
      {"zh_TW", 1028}, {"pt_BR", 1046}, {"es_ES", 3082}, {"ko_KR", 1042}, {"it_IT", 1040}, {"ru_RU", 1049},
      {"en-us", 1033}, {"DE_de", 1031}, {"de", 1031},    {"de_LU", 1031}, {"en", 1033},    {"pt", 1046},
      {"xx_YY", 1033}, {"", 1033},      {"C", 1033},     {"_US", 1033},
  };
  for (const Case& c : cases) EXPECT_EQ(localeId(c.name), c.id) << c.name;
}

// Two different lock names must not share a file, or unrelated holders would block each other. The
// pairs are chosen to catch simple mappings: replacing the slash by an underscore would merge
// "a/b" with "a_b", and cutting at a fixed length would merge the two names of 1000 and 1001
// characters.
TEST(LockFileName, EveryNameGivesOneSafeDistinctFileName) {
  const std::string longName(1000, 'x');
  // The last entry passes its length of 8, because a string built from the bare literal would end
  // at the embedded null and test just "nul".
  const std::string names[] = {"TARNWICK_UT_SENDING_LOCK",
                               "",
                               "a/b",
                               "a_b",
                               "../escape",
                               ".hidden",
                               "C:\\x\\y.cur",
                               longName,
                               longName + "y",
                               std::string("nul\0byte", 8)};
  // Collects the results. A set drops duplicates, so its final size equals the number of names
  // only if no two of them gave the same file.
  std::set<std::string> files;
  for (const std::string& name : names) {
    const std::string file = lockFileName(name);
    SCOPED_TRACE(name);
    // Common Linux file systems limit one name to 255 bytes, so the 1000 character name has to be
    // shortened.
    EXPECT_LE(file.size(), 255u);
    EXPECT_NE(file.front(), '.');
    EXPECT_EQ(file.find('/'), std::string::npos);
    EXPECT_EQ(file.find('\0'), std::string::npos);
    files.insert(file);
  }
  EXPECT_EQ(files.size(), std::size(names));
  // A name that is harmless as it stands is kept readable and gets just the suffix.
  EXPECT_EQ(lockFileName("TARNWICK_UT_SENDING_LOCK"), "TARNWICK_UT_SENDING_LOCK.lock");
}

// The domain is what follows the first dot of the host name, and it wins over the NIS domain. An
// empty NIS name and the kernel's "(none)" both mean there is none. A bare trailing dot and the
// placeholder "localdomain" do not count as a domain either, so those rows come out empty.
TEST(Domain, TakenFromQualifiedHostNameElseNisDomain) {
  struct Case {
    const char* host;
    const char* nis;
    const char* domain;
  } cases[] = {
      {"pc1.corp.example", "(none)", "corp.example"},
      {"pc1", "(none)", ""},
      {"pc1", "", ""},
      {"pc1", "nisdom", "nisdom"},
      {"pc1.", "(none)", ""},
      {"pc1.localdomain", "", ""},
      {"pc1.corp.example", "nisdom", "corp.example"},
  };
  for (const Case& c : cases) EXPECT_EQ(domainFrom(c.host, c.nis), c.domain) << c.host << " " << c.nis;
}

TEST(Domain, HostsFileQualifiesTheHostName) {
  // The commented-out entry comes first on purpose: a parser that did not drop comments would
  // answer pc1.wrong.example. The entry for pc2 has no dotted name, so that host comes back
  // unchanged, just like one that is not listed at all.
  const char* hosts =
      "127.0.0.1 localhost\n"
      "# 10.0.0.1 pc1.wrong.example pc1\n"
      "10.0.0.2 pc1.corp.example pc1 # the machine\n"
      "10.0.0.3 pc2\n"
      "10.0.0.4 pc3.other.example pc3\n";
  struct Case {
    const char* host;
    const char* qualified;
  } cases[] = {
      {"pc1", "pc1.corp.example"}, {"pc2", "pc2"}, {"pc3", "pc3.other.example"}, {"nothere", "nothere"}};
  for (const Case& c : cases) EXPECT_EQ(qualifiedNameFromHosts(hosts, c.host), c.qualified) << c.host;
}

// The command name stands in parentheses and may itself hold spaces and parentheses, so the fields
// have to be counted from the last closing one: first the state, then the parent. In the "odd"
// row, counting from the first closing parenthesis would take "name" for the state and miss 42.
// Text without a closing parenthesis gives -1.
TEST(ParentProcess, ReadFromStatTextWhateverTheCommandName) {
  struct Case {
    const char* stat;
    long parent;
  } cases[] = {
      {"1234 (bash) S 1000 1234 1234 0 -1", 1000},
      {"1234 (odd) name (x)) R 42 1 1", 42},
      {"1234 (a b c) Z 7 1", 7},
      {"1234 (bash", -1},
      {"", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(parentProcessIdFromStat(c.stat), c.parent) << c.stat;
}

// The install prefix is what stands before the lib or lib64 folder, also when an architecture
// folder such as x86_64-linux-gnu lies in between. An empty module path gives an empty folder and
// not one below the root.
TEST(ProgramData, FolderIsTheBuildsDataFolderBesideTheLibraryFolder) {
  // The data folder the install rules use (share unless configured otherwise).
  const std::string data = std::string("/" VESK_INSTALL_DATADIR "/vesk");
  struct Case {
    const char* module;
    std::string data;
  } cases[] = {
      {"/usr/lib/libMeterly.so.1", "/usr" + data},
      {"/usr/lib/x86_64-linux-gnu/libMeterly.so.1", "/usr" + data},
      {"/opt/vesk/lib/libkvohost.so", "/opt/vesk" + data},
      {"/opt/vesk/lib64/libkvohost.so", "/opt/vesk" + data},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(programDataFolderFor(c.module).string(), c.data) << c.module;
}

// The prefix is found as for the program data folder, so a library started from a build tree finds
// the program of that same tree. An unknown module again gives an empty path.
TEST(CredentialPromptProgram, SitsInTheLibexecFolderOfTheLibrarysPrefix) {
  const std::string tail = std::string("/" VESK_INSTALL_LIBEXECDIR "/vesk/vesk-credential-prompt");
  struct Case {
    const char* module;
    std::string program;
  } cases[] = {
      {"/usr/lib/libMeterly.so.1", "/usr" + tail},
      {"/opt/vesk/lib/libMeterly.so.1", "/opt/vesk" + tail},
      {"/usr/lib/x86_64-linux-gnu/libMeterly.so.1", "/usr" + tail},
      {"/opt/vesk/lib64/libMeterly.so", "/opt/vesk" + tail},
      {"/home/me/build/release/lib/libMeterly.so", "/home/me/build/release" + tail},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(credentialPromptProgramFor(c.module).string(), c.program) << c.module;
}

// Both marks are needed, the leading dot and the ".tmp-" part. The third name lacks the dot and
// the fourth lacks the part, so neither is taken for a leftover of a replacement.
TEST(TemporaryFileName, MarksOnlyReplacementFiles) {
  EXPECT_TRUE(isTemporaryFileName(".config.xml.tmp-a1B2c3"));
  EXPECT_FALSE(isTemporaryFileName("config.xml"));
  EXPECT_FALSE(isTemporaryFileName("config.tmp-a1B2c3"));
  EXPECT_FALSE(isTemporaryFileName(".hidden"));
}

TEST(ModuleVersion, IsTheProjectVersionAsFourNumbers) {
  EXPECT_EQ(moduleVersion(), VESK_PROJECT_VERSION);
  // Starts at one because n dots separate n + 1 numbers: three dots make four parts.
  int parts = 1;
  for (char c : moduleVersion()) parts += c == '.';
  EXPECT_EQ(parts, 4);
}

// The prompt program's answer: only one whole "OK" record carries credentials;
// anything cut short, padded or unknown is Cancel.
TEST(CredentialPromptAnswer, OnlyAWholeOkRecordCarriesCredentials) {
  using namespace std::string_literals;
  // The bytes are string objects with the s suffix, since a plain literal converted to a string
  // would stop at its first null. A whole record is "OK", user and password, each ended by a null,
  // so "OK" followed by three nulls is a valid answer with both fields empty. Colons, backslashes
  // and "%41" come through undecoded.
  struct Case {
    std::string bytes;
    bool entered;
    const char* user;
    const char* password;
  } cases[] = {
      {"OK\0user\0secret\0"s, true, "user", "secret"},
      {"OK\0dom\\u:%41\0p:a%41 ss\0"s, true, "dom\\u:%41", "p:a%41 ss"},
      {"OK\0\0\0"s, true, "", ""},
      {"CANCEL\0"s, false, "", ""},
      {""s, false, "", ""},
      {"OK\0user\0secret"s, false, "", ""},
      {"OK\0user\0secret\0more"s, false, "", ""},
      {"OK\0user"s, false, "", ""},
      {"OKAY\0user\0secret\0"s, false, "", ""},
      {"ok\0user\0secret\0"s, false, "", ""},
  };
  for (const Case& c : cases) {
    const CredentialPromptAnswer answer = parseCredentialPromptAnswer(c.bytes);
    EXPECT_EQ(answer.outcome,
              c.entered ? CredentialPromptOutcome::Entered : CredentialPromptOutcome::Cancelled)
        << c.bytes;
    // Checked for cancelled rows too: a record cut before its last null must not hand over the
    // user name it had already delivered.
    EXPECT_EQ(answer.credentials.user, c.user) << c.bytes;
    EXPECT_EQ(answer.credentials.password, c.password) << c.bytes;
  }
}
