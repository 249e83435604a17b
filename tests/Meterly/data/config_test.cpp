// Configuration files: format, defaults, typed reads, saves of several
// writers, and what a damaged file gives.

#include <gtest/gtest.h>
#include <testbench/environment.h>
#include <testbench/process.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <random>
#include <thread>

#include "config/UTConfigManager.h"
#include "config/UTFileLock.h"
#include "config/UTXMLConfig.h"
#include "helpers.h"

namespace fs = std::filesystem;
using namespace meterly;
using namespace meterly_test;
using Values = std::map<std::string, std::string>;

namespace {
fs::path UserFile() { return UserFolder() / "ProdInd_UserDep.cur"; }
fs::path MachineFile() { return CommonFolder() / "ProdInd_UserInd.cur"; }
std::string Raw(const fs::path& file) { return vesk::testbench::readFile(file); }
}  // namespace

// Constructing a manager is enough to write both files; no setter or save is called.
TEST(ConfigFiles, AFreshAccountGetsScrambledPrivateDefaultFiles) {
  { CUTConfigManager config; }
  std::string text = Unscrambled(UserFile());
  // Searching backwards from position 0 can match only at the start, so 0 means that the text
  // begins with this head.
  EXPECT_EQ(
      text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<PROD_IND_USER_DEP version=\"1.0.0.0\">", 0),
      0u)
      << text;
  EXPECT_EQ(ConfigValues(UserFile()), (Values{{"LastSendTimestamp", "-1"}, {"TarnwickLogin", ""}}));
  Values machine = ConfigValues(MachineFile());
  EXPECT_EQ(machine.size(), 20u);
  EXPECT_EQ(machine["CommunicationCheckTime"], "3600000");
  EXPECT_EQ(machine["ReceivingHost"], "https://usage.vesk.invalid/LARKReceiver");
  // Without the marker file the bytes on disk are scrambled, so the XML declaration cannot be seen
  // in the raw file.
  EXPECT_NE(Raw(UserFile()).substr(0, 5), "<?xml");
  EXPECT_EQ(fs::status(UserFolder()).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(fs::status(UserFile()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  // Unlike the user's folder, the common one may be read by others; only writing is kept from
  // them.
  EXPECT_EQ(fs::status(CommonFolder()).permissions() & (fs::perms::group_write | fs::perms::others_write),
            fs::perms::none);
}

TEST(ConfigFiles, TheMarkerFileKeepsThemPlain) {
  fs::create_directories(CommonFolder());
  // An empty file is enough, since its presence counts and not its content. It is there before the
  // manager is made, which then writes plain text.
  vesk::testbench::writeFile(CommonFolder() / "decode.xml", "");
  CUTConfigManager config;
  config.SetTarnwickLogin(u"plain", true);
  EXPECT_EQ(Raw(UserFile()).substr(0, 5), "<?xml");
  EXPECT_EQ(ConfigValues(UserFile(), true)["TarnwickLogin"], "plain");
}

TEST(ConfigFiles, AMarkerFileSomeoneElseMayHaveMadeDoesNotCount) {
  // An all-users folder that others may write to, as a deployment may choose.
  fs::create_directories(CommonFolder());
  fs::permissions(CommonFolder(), fs::perms::all);
  const fs::path marker = CommonFolder() / "decode.xml";
  const fs::path elsewhere = CommonFolder() / "elsewhere.xml";
  vesk::testbench::writeFile(elsewhere, "");
  // The four markers are one that others may write, one that the group may write, a symbolic link
  // and a folder. None of them may switch the scrambling off.
  const std::function<void()> markers[] = {
      [&] {
        vesk::testbench::writeFile(marker, "");
        fs::permissions(marker, fs::perms::others_write, fs::perm_options::add);
      },
      [&] {
        vesk::testbench::writeFile(marker, "");
        fs::permissions(marker, fs::perms::group_write, fs::perm_options::add);
      },
      [&] { fs::create_symlink(elsewhere, marker); },
      [&] { fs::create_directory(marker); },
  };
  for (const auto& make : markers) {
    // For the symbolic link this removes the link and not its target, and it also clears the
    // folder that the last entry makes.
    fs::remove_all(marker);
    make();
    // Each round saves this file again, so it is written afresh to give every kind of marker the
    // same start.
    WriteConfig(UserFile(), "PROD_IND_USER_DEP", {{"TarnwickLogin", "kept"}, {"LastSendTimestamp", "77"}});
    const std::string before = Raw(UserFile());
    {
      CUTConfigManager config;
      EXPECT_EQ(config.GetTarnwickLogin(false), u"kept");
      EXPECT_EQ(config.GetLastSendTimestamp(false), 77);
      config.SetLogLevel(4);
      config.SaveAll();
    }
    EXPECT_NE(Raw(UserFile()).substr(0, 5), "<?xml");  // still scrambled
    EXPECT_EQ(ConfigValues(UserFile())["TarnwickLogin"], "kept");
  }
}

TEST(ConfigFiles, TypedReadsFallBackToDefaultsAndRepairMachineKeys) {
  // Log level 7 is out of range, "true" is not a flag because only 0 and 1 are, and -4 is
  // negative, so these three give their defaults. A payload size of 500 gives 10240. Blanks around
  // a number are accepted, so " 12 " is 12.
  WriteConfig(MachineFile(), "PROD_IND_USER_IND",
              {{"LogLevel", "7"},
               {"EnableLogging", "true"},
               {"MaxPayloadSize", "500"},
               {"ReceivingHost", "https://receiver.vesk.test/"},
               {"ReceivingServlet", "in.aspx"},
               {"MaxFileCount", " 12 "},
               {"CommunicationRetryTimes", "-4"}});
  // An element whose only attribute has another name is read all the same.
  std::string user =
      "<?xml version=\"1.0\" ?><PROD_IND_USER_DEP><TarnwickLogin val=\"erin\" /></PROD_IND_USER_DEP>";
  WriteConfig(UserFile(), "PROD_IND_USER_DEP", {});
  vesk::testbench::writeFile(UserFile(), ScrambleBytes(user, ScrambleKey()));

  CUTConfigManager config;
  EXPECT_EQ(config.GetLogLevel(), 3);
  EXPECT_FALSE(config.GetEnableLogging());
  EXPECT_EQ(config.GetMaxPayloadSize(), 10240);
  EXPECT_EQ(config.GetReceivingURL(), u"https://receiver.vesk.test/in.aspx");
  EXPECT_EQ(config.GetMaxFileCount(), 12);
  EXPECT_EQ(config.GetCommunicationRetryTimes(), 3);
  EXPECT_EQ(config.GetLastSendTimestamp(false), -1);
  EXPECT_EQ(config.GetTarnwickLogin(false), u"erin");
  // Saving puts the values used in place of the unusable ones: the machine file then holds 3, 0
  // and 3 for the three keys checked below.
  config.SaveAll();
  Values machine = ConfigValues(MachineFile());
  EXPECT_EQ(machine["LogLevel"], "3");
  EXPECT_EQ(machine["EnableLogging"], "0");
  EXPECT_EQ(machine["CommunicationRetryTimes"], "3");
}

TEST(ConfigFiles, PayloadLimitIsStoredOnlyBelowTheDiskAllowance) {
  CUTConfigManager config;
  // 6000000 is refused and the file keeps its 102400, whereas 200000 is taken. The setter saves by
  // itself, so the file can be checked without SaveAll.
  config.SetMaxPayloadSize(6000000);
  EXPECT_EQ(ConfigValues(MachineFile())["MaxPayloadSize"], "102400");
  config.SetMaxPayloadSize(200000);
  EXPECT_EQ(ConfigValues(MachineFile())["MaxPayloadSize"], "200000");
  EXPECT_EQ(config.GetMaxPayloadSize(), 200000);
}

TEST(ConfigFiles, AReadOnlyMachineFileRoutesItsKeysToTheUserFile) {
  { CUTConfigManager first; }
  std::string before = Raw(MachineFile());
  // The files must exist first, because this makes an existing machine file read-only. The manager
  // made afterwards finds it so and keeps machine keys in the user file.
  vesk::testbench::makeReadOnly(MachineFile());
  CUTConfigManager config;
  config.SetLogLevel(4);
  config.SaveAll();
  EXPECT_EQ(config.GetLogLevel(), 4);
  EXPECT_EQ(ConfigValues(UserFile())["LogLevel"], "4");
  EXPECT_EQ(Raw(MachineFile()), before);
}

TEST(ConfigFiles, DamagedFilesGiveTheDefaults) {
  // The fixed seed gives the same noise in every run, so a failure can be repeated.
  std::mt19937 random(7);
  std::string noise(300, '\0');
  for (auto& c : noise) c = static_cast<char>(random());
  // These are an empty file, random bytes, XML cut off inside a value, and well-formed XML that
  // was never scrambled. The last is refused as well: without the marker file plain text does not
  // count, so the login is empty and not "plain".
  const std::string damaged[] = {"", noise,
                                 "<?xml version=\"1.0\" ?><PROD_IND_USER_DEP><TarnwickLogin value=\"x",
                                 "<?xml version=\"1.0\" ?><PROD_IND_USER_DEP><TarnwickLogin value=\"plain\"/>"
                                 "</PROD_IND_USER_DEP>"};
  for (const std::string& bytes : damaged) {
    fs::create_directories(UserFolder());
    fs::create_directories(CommonFolder());
    vesk::testbench::writeFile(UserFile(), bytes);
    vesk::testbench::writeFile(MachineFile(), bytes);
    CUTConfigManager config;
    EXPECT_EQ(config.GetTarnwickLogin(false), u"");
    EXPECT_EQ(config.GetCommunicationCheckTime(), 3600000);
    // The files on disk are checked too: the damaged ones have been replaced by complete default
    // files, with 20 keys in the machine file.
    EXPECT_EQ(ConfigValues(UserFile())["LastSendTimestamp"], "-1");
    EXPECT_EQ(ConfigValues(MachineFile()).size(), 20u);
  }
}

TEST(ConfigFiles, SavesOfTwoWritersKeepEachOthersValues) {
  CUTConfigManager first;
  std::unique_ptr<CUTConfigManager> second(CUTConfigManager::CreateStandalone());
  first.SetTarnwickLogin(u"frank", true);
  // This writer's copy still has an empty login. Its save puts only the timestamp onto the text
  // now in the file, so the login saved a moment ago survives.
  second->SetLastSendTimestamp(1234, true);  // loaded before frank was saved
  EXPECT_EQ(ConfigValues(UserFile()), (Values{{"LastSendTimestamp", "1234"}, {"TarnwickLogin", "frank"}}));
  first.SetTarnwickLogin(u"frances", true);
  EXPECT_EQ(ConfigValues(UserFile())["LastSendTimestamp"], "1234");
  // The argument false reads this process's copy without opening the file, while true reloads the
  // file first. The copy knows 1234 because the save before it took the value in.
  EXPECT_EQ(first.GetLastSendTimestamp(false), 1234);  // a save takes in what the file holds
  EXPECT_EQ(second->GetTarnwickLogin(true), u"frances");
}

TEST(ConfigFiles, AReadWhileAnotherThreadReloadsTheFileGetsAWholeValue) {
  // The host thread reads keys of the user file (the transcript header) while
  // the daemon reloads that file for its time check.
  CUTConfigManager config;
  // A text this long does not fit inside the string object, so replacing it frees memory. A reader
  // without protection could then see a freed or half-replaced value.
  config.SetTarnwickLogin(u"a sign-in name long enough to live on the heap", true);
  std::atomic<bool> done{false};
  std::thread reloader([&] {
    while (!done) config.GetLastSendTimestamp(true);
  });
  // Both threads use the same manager, and this loop reads one key while the other thread reloads
  // the file that holds it.
  for (int i = 0; i < 300; ++i)
    ASSERT_EQ(config.GetTarnwickLogin(false), u"a sign-in name long enough to live on the heap");
  done = true;
  reloader.join();
}

TEST(ConfigFiles, ASaveThatChangesNothingLeavesTheFileAlone) {
  { CUTConfigManager first; }
  // Same values and version, other layout: a rewrite would show.
  std::string compact =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><PROD_IND_USER_DEP version=\"1.0.0.0\">"
      "<LastSendTimestamp value=\"-1\"/><TarnwickLogin value=\"gina\"/></PROD_IND_USER_DEP>";
  // The text lacks the line breaks of a file the library writes itself, so a rewrite would change
  // the bytes even with equal values.
  vesk::testbench::writeFile(UserFile(), ScrambleBytes(compact, ScrambleKey()));
  {
    CUTConfigManager again;
    EXPECT_EQ(again.GetTarnwickLogin(false), u"gina");
    // Having nothing to write counts as success.
    EXPECT_TRUE(again.SaveAll());
  }
  EXPECT_EQ(Unscrambled(UserFile()), compact);
}

TEST(ConfigFiles, SavingAFileThatCannotBeWrittenAnswersFalse) {
  { CUTConfigManager first; }
  vesk::testbench::makeReadOnly(UserFile());
  CUTConfigManager config;
  // With false the value is only kept in memory, so the failure shows in SaveAll and not here.
  config.SetTarnwickLogin(u"hank", false);
  EXPECT_FALSE(config.SaveAll());
  EXPECT_EQ(config.GetTarnwickLogin(false), u"hank");  // kept in memory
  // The folder itself is still writable; a user file that cannot be written is enough for this
  // answer.
  EXPECT_FALSE(config.CheckFolderAccess());
}

TEST(ConfigFiles, LockNamesFollowTheFilesPath) {
  // Slashes become underscores, so that the path can serve as a name. Up to 259 characters the
  // path itself is used; from 260 on one fixed name takes its place, which all such long paths
  // share.
  EXPECT_EQ(ConfigFileLockName(u"/var/lib/Tarnwick/METERLY/ProdInd_UserInd.cur"),
            u"_var_lib_Tarnwick_METERLY_ProdInd_UserInd.cur");
  EXPECT_EQ(ConfigFileLockName(std::u16string(259, u'a')), std::u16string(259, u'a'));
  EXPECT_EQ(ConfigFileLockName(std::u16string(260, u'a')), u"UT_FILE_LOCK_CONFIG_FILE");
}

TEST(ConfigFiles, MergingWritesOnlyTheChangesOntoTheCurrentText) {
  // The current text has an older version, so the merge has to change the version as well as the
  // one key. The timestamp is not among the changes and must come through as it was.
  std::string current = DefaultConfigText(UT_FILE_USER, u"0.9.0.0");
  std::string merged = MergeConfigText(current, UT_FILE_USER, u"1.0.0.0", {{u"TarnwickLogin", u"ida"}});
  WideString version;
  auto values = ParseConfigText(merged, &version);
  ASSERT_TRUE(values);
  EXPECT_EQ(version, u"1.0.0.0");
  EXPECT_EQ((*values)[u"TarnwickLogin"], u"ida");
  EXPECT_EQ((*values)[u"LastSendTimestamp"], u"-1");
  EXPECT_FALSE(ParseConfigText("not xml"));
  // When the current text cannot be parsed, the merge still gives a readable file, even with no
  // changes to apply.
  EXPECT_TRUE(ParseConfigText(MergeConfigText("garbage", UT_FILE_MACHINE, u"1", {})));
}

TEST(ConfigKeys, NumbersParseInTheClassicLocaleOnly) {
  // Blanks around the digits are allowed, but an exponent, a hex prefix and an empty text are not
  // numbers. The largest 64-bit value still parses; one more gives no value and is not cut to the
  // maximum.
  struct Case {
    const char16_t* text;
    std::optional<std::int64_t> value;
  } cases[] = {{u"42", 42},
               {u"-1", -1},
               {u" 7 ", 7},
               {u"1e3", std::nullopt},
               {u"", std::nullopt},
               {u"0x10", std::nullopt},
               {u"9223372036854775807", INT64_MAX},
               {u"9223372036854775808", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(ParseInteger(c.text), c.value) << std::string(ToUtf8(c.text));
  EXPECT_EQ(ParseFlag(u"1"), true);
  EXPECT_EQ(ParseFlag(u"0"), false);
  EXPECT_EQ(ParseFlag(u"true"), std::nullopt);
  EXPECT_EQ(ParseFlag(u"2"), std::nullopt);
  // The upper bound of the percent range belongs to it: 100 passes and 101 does not. The last
  // range refuses nothing, not even a negative number.
  EXPECT_TRUE(InRange(100, UT_RANGE_PERCENT));
  EXPECT_FALSE(InRange(101, UT_RANGE_PERCENT));
  EXPECT_FALSE(InRange(-1, UT_RANGE_NON_NEGATIVE));
  EXPECT_FALSE(InRange(6, UT_RANGE_LOG_LEVEL));
  EXPECT_TRUE(InRange(-5, UT_RANGE_NONE));
}

TEST(ConfigKeys, ReceivingURLHasExactlyOneSlashBetweenHostAndServlet) {
  // The slash may come from the host, from the servlet or from both; a doubled one is reduced to
  // one.
  EXPECT_EQ(JoinReceivingURL(u"https://h/LARKReceiver/", u"x.aspx"), u"https://h/LARKReceiver/x.aspx");
  EXPECT_EQ(JoinReceivingURL(u"https://h/LARKReceiver", u"/x.aspx"), u"https://h/LARKReceiver/x.aspx");
  EXPECT_EQ(JoinReceivingURL(u"https://h/LARKReceiver/", u"/x.aspx"), u"https://h/LARKReceiver/x.aspx");
}

TEST(ConfigFiles, WritingTheValueThisProcessLastSawStillOverwritesAnotherProcesss) {
  CUTConfigManager first;
  first.SetTarnwickLogin(u"jill", true);
  std::unique_ptr<CUTConfigManager> second(CUTConfigManager::CreateStandalone());
  second->SetTarnwickLogin(u"kate", true);
  // Comparing only with this process's copy would find no change and skip the write, leaving the
  // other writer's value in the file.
  first.SetTarnwickLogin(u"jill", true);  // the same as this process's copy, not as the file
  EXPECT_EQ(ConfigValues(UserFile())["TarnwickLogin"], "jill");
}

TEST(ConfigFiles, FilesPastTheGuardsOfOutsideXmlGiveTheDefaultsAndAreReplaced) {
  auto repeated = [](const std::string& part, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += part;
    return text;
  };
  const std::string head = "<?xml version=\"1.0\" ?><PROD_IND_USER_DEP version=\"1.0.0.0\">";
  std::string attributes = "<TarnwickLogin value=\"x\"";
  // The login's value is short and valid here; the 3000 further attributes on the same element are
  // what makes the file be refused.
  for (int i = 0; i < 3000; ++i) attributes += " a" + std::to_string(i) + "=\"\"";
  // The second text puts "</" inside a comment after each tag. A depth check that took this for an
  // end tag would count down again and miss 45000 open elements. In the fourth, the login was
  // complete before the damage and is kept, while the cut timestamp gives its default. The last
  // value has 307200 characters, which is over the limit.
  struct Case {
    std::string text;
    const char16_t* login;  // what a load gives
  } cases[] = {
      {head + repeated("<a>", 45000) + "<TarnwickLogin value=\"deep\"/>", u""},  // would overflow the stack
      {head + repeated("<a><!--</-->", 45000) + "<TarnwickLogin value=\"deep\"/>", u""},
      // Damaged after the root began: what was read before the damage counts.
      {head + "<TarnwickLogin value=\"&#x", u""},                                     // entity cut by the end
      {head + "<TarnwickLogin value=\"x\"/><LastSendTimestamp value=\"5\xF0", u"x"},  // lead byte at the end
      {head + attributes + "/></PROD_IND_USER_DEP>", u""},
      {head + "<TarnwickLogin value=\"" + std::string(300 * 1024, 'z') + "\"/></PROD_IND_USER_DEP>", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 90));
    fs::create_directories(UserFolder());
    vesk::testbench::writeFile(UserFile(), ScrambleBytes(c.text, ScrambleKey()));
    // The second start reads what the first one left on disk and must give the same values,
    // whether the file was replaced or not.
    for (int start = 0; start < 2; ++start) {
      CUTConfigManager config;
      EXPECT_EQ(config.GetTarnwickLogin(false), c.login);
      EXPECT_EQ(config.GetLastSendTimestamp(false), -1);
    }
    // A refused file was replaced by a default one.
    EXPECT_TRUE(ParseConfigText(Unscrambled(UserFile())));
  }
}

TEST(ConfigFiles, ASaveOntoADamagedFileReadsBackOrFails) {
  // A second declaration inside the root, whose value holds a quote: printed
  // unescaped, what is written after it would read back as a comment. Its
  // ">" before the end is markup parsers read differently: the file is
  // refused, and the save goes onto its defaults.
  fs::create_directories(UserFolder());
  const std::string damaged =
      "<?xml version=\"1.0\" ?><PROD_IND_USER_DEP version=\"1.0.0.0\"><TarnwickLogin value=\"lena\"/>"
      "<?xml version='1.0\"><!--' ?></PROD_IND_USER_DEP>";
  vesk::testbench::writeFile(UserFile(), ScrambleBytes(damaged, ScrambleKey()));
  {
    CUTConfigManager config;
    config.SetLastSendTimestamp(1234, true);
  }
  EXPECT_EQ(ConfigValues(UserFile())["LastSendTimestamp"], "1234");
  // The login in the refused file is lost with it; the save went onto default values and added
  // only the timestamp.
  EXPECT_EQ(ConfigValues(UserFile())["TarnwickLogin"], "");
  CUTConfigManager config;
  EXPECT_EQ(config.GetLastSendTimestamp(true), 1234);

  // A value the guards would refuse on reading is not saved.
  config.SetTarnwickLogin(WideString(300 * 1024, u'n'), false);
  EXPECT_FALSE(config.SaveAll());
  EXPECT_EQ(ConfigValues(UserFile())["LastSendTimestamp"], "1234");
  EXPECT_EQ(ConfigValues(UserFile())["TarnwickLogin"], "");
}

TEST(ConfigFiles, AReadNeverWritesTheFile) {
  // Loaded while the name was still empty; another process stores one.
  CUTConfigManager first;
  std::unique_ptr<CUTConfigManager> second(CUTConfigManager::CreateStandalone());
  second->SetTarnwickLogin(u"mona", true);
  EXPECT_EQ(first.GetTarnwickLogin(false), u"");  // this process's copy, and no default saved
  // This manager changed nothing, so its save must not put its outdated empty login over the
  // stored one.
  EXPECT_TRUE(first.SaveAll());
  EXPECT_EQ(ConfigValues(UserFile())["TarnwickLogin"], "mona");
}

// A start that found no file makes the defaults only while there is still
// none once it has the lock: a file another process saved in between is kept,
// and read.
TEST(ConfigFiles, TheDefaultFileNeverReplacesOneSavedMeanwhile) {
  fs::create_directories(UserFolder());
  // Holding the lock stops the start below between finding no file and writing the defaults, which
  // is the gap under test.
  auto other = HoldLockFile(UserFolder() / "ProdInd_UserDep.cur.lock");
  std::optional<WideString> login;
  std::thread start([&] {
    CUTXMLConfig file(UT_FILE_USER, u"METERLY");
    file.Load();
    login = file.ReadValue(kTarnwickLogin, false);
  });
  // The start has found no file and waits for the lock.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // The file is written directly and not through the library, which would itself wait for the lock
  // held here.
  WriteConfig(UserFile(), "PROD_IND_USER_DEP", {{"LastSendTimestamp", "-1"}, {"TarnwickLogin", "rita"}});
  other.reset();
  // The login is set on the other thread, so it may be read only after the join.
  start.join();
  EXPECT_EQ(login, std::optional<WideString>(u"rita"));
  EXPECT_EQ(ConfigValues(UserFile())["TarnwickLogin"], "rita");
}

TEST(ConfigFiles, AFileThatCannotBeReadAgainKeepsTheValuesLastRead) {
  CUTConfigManager config;
  config.SetLastSendTimestamp(1234, true);
  vesk::testbench::makeReadOnly(UserFile());
  EXPECT_EQ(config.GetLastSendTimestamp(true), 1234);
  config.SetLastSendTimestamp(5678, false);
  EXPECT_FALSE(config.SaveAll());
  // The reload cannot read the file, so the unsaved 5678 stays and is not set back to the 1234
  // last stored.
  EXPECT_EQ(config.GetLastSendTimestamp(true), 5678);
}

TEST(ConfigFiles, OfTwoElementsOfOneNameALoadTakesTheLastAndAReloadTheFirst) {
  fs::create_directories(UserFolder());
  const std::string twice =
      "<?xml version=\"1.0\" ?><PROD_IND_USER_DEP version=\"1.0.0.0\"><TarnwickLogin value=\"first\"/>"
      "<TarnwickLogin value=\"last\"/></PROD_IND_USER_DEP>";
  vesk::testbench::writeFile(UserFile(), ScrambleBytes(twice, ScrambleKey()));
  CUTConfigManager config;
  EXPECT_EQ(config.GetTarnwickLogin(false), u"last");
  EXPECT_EQ(config.GetTarnwickLogin(true), u"first");
  // A save writes both, so that every reader agrees.
  config.SetTarnwickLogin(u"nora", true);
  EXPECT_EQ(config.GetTarnwickLogin(true), u"nora");
  EXPECT_EQ(ConfigValues(UserFile())["TarnwickLogin"], "nora");
  // Onto the file as it was, not onto one rebuilt from its values.
  const std::string saved = Unscrambled(UserFile());
  // Searching from the front and from the back gives two places only if the text occurs twice.
  // Both elements are thus still there, each with the new value.
  EXPECT_NE(saved.find("<TarnwickLogin value=\"nora\""), saved.rfind("<TarnwickLogin value=\"nora\""));
}

TEST(ConfigFiles, TheUserFilesLockIsTheSameWithAndWithoutARuntimeFolder) {
  { CUTConfigManager first; }
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  ASSERT_NE(runtime, nullptr);
  // The text is copied because the pointer from getenv may not outlast the changes to the
  // environment below.
  const std::string runtimeFolder = runtime;
  // Whatever the folder's mode (a umask of 002 makes it 0775).
  for (fs::perms mode : {fs::perms::owner_all, fs::perms::owner_all | fs::perms::group_all |
                                                   fs::perms::others_read | fs::perms::others_exec}) {
    SCOPED_TRACE(static_cast<int>(mode));
    fs::permissions(UserFolder(), mode);
    // A desktop process, which has a runtime folder, in the middle of a save
    // and of a sending pass...
    CUTFileLock desktop(ConfigFileName(UT_FILE_USER), UTLockScope::User, FromPath(UserFolder()) + u"/");
    ASSERT_TRUE(desktop.IsLocked());
    std::atomic<bool> cancel{false};
    // The cancel flag stays false throughout, so a lock that is not obtained below was really held
    // elsewhere and not given up on request.
    CUTFileLock sending(kSendingLockName, UTLockScope::Machine, &cancel, FromPath(UserFolder()));
    ASSERT_TRUE(sending.IsLocked());
    // ...and a cron job of the same user, which has none.
    ::unsetenv("XDG_RUNTIME_DIR");
    // The lock must be found by way of the file's folder and not the runtime folder, or this
    // process would take a different lock and write in the middle of the other's save.
    CUTXMLConfig file(UT_FILE_USER, u"METERLY");
    file.SetValue(kTarnwickLogin, u"olga", false);
    EXPECT_FALSE(file.Save());  // waited for the desktop's lock, in vain
    // A second lock object is refused even within one process, so one process can play both parts
    // here.
    CUTFileLock otherPass(kSendingLockName, UTLockScope::Machine, &cancel, FromPath(UserFolder()));
    EXPECT_FALSE(otherPass.IsLocked());
    ::setenv("XDG_RUNTIME_DIR", runtimeFolder.c_str(), 1);
    // The variable is back before the next round, whose first locks again stand for a process that
    // has a runtime folder. The failed save has left the login empty.
    EXPECT_EQ(ConfigValues(UserFile())["TarnwickLogin"], "");
  }
}

TEST(ConfigFiles, AStoppedHolderOfTheUserFilesLockCostsABoundedWait) {
  { CUTConfigManager first; }
  auto holder = HoldLockFile(UserFolder() / "ProdInd_UserDep.cur.lock");
  ::kill(holder->pid(), SIGSTOP);
  // The limit of 60 seconds turns an endless wait into a failed check. Within it, the manager has
  // to start, give up its save and still answer with the new value from memory.
  bool bounded = FinishesWithin(
      std::chrono::seconds(60),
      [] {
        CUTConfigManager config;
        config.SetTarnwickLogin(u"pia", true);
        EXPECT_EQ(config.GetTarnwickLogin(true), u"pia");  // kept in memory
      },
      [&] { holder.reset(); });
  EXPECT_TRUE(bounded);
  holder.reset();
  EXPECT_EQ(ConfigValues(UserFile())["TarnwickLogin"], "");
  // With the holder gone, a new manager saves normally, so the failed attempt has left nothing
  // behind that blocks the file.
  CUTConfigManager config;
  config.SetTarnwickLogin(u"pia", true);
  EXPECT_EQ(ConfigValues(UserFile())["TarnwickLogin"], "pia");
}

TEST(ConfigFiles, AMachineFileOthersMayWriteIsNotRead) {
  WriteConfig(MachineFile(), "PROD_IND_USER_IND", {{"ReceivingHost", "https://stranger.vesk.test/"}});
  // All rights without the execute bits give mode 0666, so anyone may write the file.
  fs::permissions(MachineFile(),
                  fs::perms::all & ~(fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec));
  std::string before = Raw(MachineFile());
  {
    CUTConfigManager config;
    // This is the default host joined to the default servlet, so the host stored in the file was
    // ignored.
    EXPECT_EQ(config.GetReceivingURL(), u"https://usage.vesk.invalid/LARKReceiver/receiver.aspx");
    config.SetLogLevel(4);
    config.SaveAll();
  }
  EXPECT_EQ(Raw(MachineFile()), before);
  // A machine file that is not read is not written either. As with a read-only one, its keys go to
  // the user file.
  EXPECT_EQ(ConfigValues(UserFile())["LogLevel"], "4");
}

TEST(ConfigFiles, AUserFolderOthersMayWriteToStillGetsItsSavesAndSends) {
  { CUTConfigManager first; }
  // Group write access to the user's folder is tolerated, unlike write access to the machine file:
  // saving works, and the lock for a sending pass can still be taken in that folder.
  fs::permissions(UserFolder(), fs::perms::group_write, fs::perm_options::add);
  CUTConfigManager config;
  config.SetTarnwickLogin(u"quinn", true);
  EXPECT_EQ(ConfigValues(UserFile())["TarnwickLogin"], "quinn");
  std::atomic<bool> cancel{false};
  CUTFileLock sending(kSendingLockName, UTLockScope::Machine, &cancel, FromPath(UserFolder()));
  EXPECT_TRUE(sending.IsLocked());
}
