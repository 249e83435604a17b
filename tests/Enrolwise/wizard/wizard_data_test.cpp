// The wizard data object's folders and files, and the internal data store.
#include <gtest/gtest.h>

#include "qt_print.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTime>

#include "testbench/environment.h"
#include "wizard/InternalData.h"
#include "wizard/MachineDescription.h"
#include "wizard/WizardData.h"

using namespace vesk::enrolwise;

namespace {

QString tempFolder(const char* prefix) {
  return QString::fromStdString(vesk::testbench::TestHome::makeTempDir(prefix).string());
}

}  // namespace

TEST(Locale, EmptyGivesEnglishAndTheFolderUsesHyphens) {
  CWizardData data;
  data.setLocale(QString());
  EXPECT_EQ(data.locale(), QStringLiteral("en_US"));
  EXPECT_EQ(data.localeFolder(), QStringLiteral("en-US"));
  data.setLocale(QStringLiteral("pt_BR"));
  EXPECT_EQ(data.localeFolder(), QStringLiteral("pt-BR"));
  // The locale is pt_BR at this point, so en_US can only come from the reset.
  data.reset();
  EXPECT_EQ(data.locale(), QStringLiteral("en_US"));
}

TEST(ResourceLocation, FallsBackToEnglishBesideAMissingLocaleFolder) {
  const QString root = tempFolder("pages");
  // Only the German folder exists. The English one is left out on purpose: the fallback below
  // names it without needing it to be there.
  QDir(root).mkpath(QStringLiteral("de-DE/Webdepot"));
  CWizardData data;
  data.setLocale(QStringLiteral("de_DE"));
  // The locale has to be set first, because setting the location may change it. The trailing slash
  // is dropped from the stored path.
  data.setResourceLocation(root + QStringLiteral("/de-DE/"));
  EXPECT_EQ(data.resourceLocation(), root + QStringLiteral("/de-DE"));
  EXPECT_EQ(data.locale(), QStringLiteral("de_DE"));

  data.setLocale(QStringLiteral("fr_FR"));
  data.setResourceLocation(root + QStringLiteral("/fr-FR/"));
  EXPECT_EQ(data.resourceLocation(), root + QStringLiteral("/en-US"));
  // The locale falls back together with the folder, so the language of the texts and that of the
  // pages stay the same.
  EXPECT_EQ(data.locale(), QStringLiteral("en_US"));
}

// The results are 0 for a file that parses, 1 for one that cannot be opened, 2 for broken syntax
// and 3 for one that is too long.
TEST(LoadXmlFile, TellsSizeReadabilityAndSyntax) {
  const QString folder = tempFolder("xml");
  // The file is closed when the lambda returns, so its bytes are on disk before loadXmlFile opens
  // the returned path.
  const auto write = [&](const char* name, const QByteArray& bytes) {
    QFile file(folder + QLatin1Char('/') + QLatin1String(name));
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return file.fileName();
  };
  QByteArray exact = "<a>";
  // The tags take 3 and 4 bytes, so the 7 taken off here make the text exactly 204800 bytes, the
  // longest accepted. One space more gives 204801 and the answer 3, although the XML itself would
  // still be well formed.
  exact += QByteArray(204800 - 7, 'x');
  exact += "</a>";
  EXPECT_EQ(CWizardData::loadXmlFile(write("exact.xml", exact)), 0);
  EXPECT_EQ(CWizardData::loadXmlFile(write("long.xml", exact + " ")), 3);
  EXPECT_EQ(CWizardData::loadXmlFile(write("bad.xml", "<a><b></a>")), 2);
  EXPECT_EQ(CWizardData::loadXmlFile(folder + QStringLiteral("/missing.xml")), 1);
  // Within the size, but deep enough to overflow the document parser's stack.
  const QByteArray deep = QByteArray("<a>").repeated(68000);
  // 68000 tags of 3 bytes make 204000. Were this above the limit, the answer would be 3 and the
  // nesting would go untested.
  ASSERT_LE(deep.size(), 204800);
  EXPECT_EQ(CWizardData::loadXmlFile(write("deep.xml", deep)), 2);
}

TEST(ProductResourceValues, OnlyIndexesZeroAndOne) {
  CWizardData data;
  data.setProductResourceValue(0, QStringLiteral("a"));
  // A value for index 2 is dropped without an error, and reading that index gives an empty string.
  data.setProductResourceValue(2, QStringLiteral("c"));
  EXPECT_EQ(data.productResourceValue(0), QStringLiteral("a"));
  EXPECT_EQ(data.productResourceValue(2), QString());
}

TEST(OperatingSystemName, UsesTheKnownNameElseThePlatformsOwn) {
  // Version 6.1 of "Windows" becomes "Windows 7", the processor x86_64 adds " x64", and " Edition"
  // comes last.
  vesk::platform::SystemVersion seven;
  seven.productName = "Windows";
  seven.major = 6;
  seven.minor = 1;
  seven.machine = "x86_64";
  EXPECT_EQ(operatingSystemName(seven), QStringLiteral("Windows 7 x64 Edition"));
  vesk::platform::SystemVersion debian;
  debian.productName = "Debian GNU/Linux";
  debian.prettyName = "Debian GNU/Linux 12 (bookworm)";
  // A 32-bit processor adds nothing to the name. The pretty name is preferred to the plain product
  // name, which lacks the version.
  debian.machine = "i686";
  EXPECT_EQ(operatingSystemName(debian), QStringLiteral("Debian GNU/Linux 12 (bookworm) Edition"));
  // A system without a name still gets its architecture and the suffix.
  EXPECT_EQ(operatingSystemName({}), QStringLiteral("Undetermined Edition"));
  vesk::platform::SystemVersion unnamed;
  unnamed.machine = "x86_64";
  EXPECT_EQ(operatingSystemName(unnamed), QStringLiteral("Undetermined x64 Edition"));
  // Only the known processors name their architecture.
  debian.machine = "aarch64";
  EXPECT_EQ(operatingSystemName(debian), QStringLiteral("Debian GNU/Linux 12 (bookworm) Edition"));
}

TEST(InternalData, ConnectTimeoutIsSecondsAsMilliseconds) {
  CInternalData data;
  // The sign is ignored, so "-30" means 30 seconds. The smallest int is cut to 86400000 ms, one
  // day, since its magnitude times 1000 would not fit an int. A number too large to parse counts
  // as no number and gives 0, which also means that no timeout is set.
  struct Case {
    const char* text;
    int ms;
  } cases[] = {{"-30", 30000},    {"45", 45000}, {"abc", 0}, {"", 0}, {"-2147483648", 86400000},
               {"99999999999", 0}};
  // One object serves all cases, so "abc" after "45" also shows that an unusable text clears the
  // earlier value instead of keeping it.
  for (const auto& c : cases) {
    data.setConnectTimeout(QString::fromLatin1(c.text));
    EXPECT_EQ(data.connectTimeout(), c.ms) << c.text;
    EXPECT_EQ(data.hasConnectTimeout(), c.ms != 0) << c.text;
  }
}

TEST(InternalData, ConnectTimerWaitsTheConfiguredTimeAndFiveMinutesWhileBenchmarking) {
  // Without benchmarking, an unusable or empty text gives 45 seconds. While benchmarking, 300000
  // ms is a lower bound and not a fixed value: 60 seconds are raised to it, but 301 seconds stay
  // 301000.
  struct Case {
    bool benchmark;
    const char* seconds;
    int interval;
  } cases[] = {{false, "", 45000},   {false, "60", 60000}, {false, "abc", 45000},
               {true, "60", 300000}, {true, "", 300000},   {true, "301", 301000}};
  for (const auto& c : cases) {
    CInternalData data;
    data.setBenchmarkEnabled(c.benchmark);
    data.setConnectTimeout(QString::fromLatin1(c.seconds));
    EXPECT_EQ(data.connectTimerInterval(), c.interval) << c.benchmark << " " << c.seconds;
  }
}

TEST(InternalData, DataFolderHasOneTrailingSeparator) {
  CInternalData data;
  data.setDataFolder(QStringLiteral("/var/x/"));
  EXPECT_EQ(data.dataFolder(), QStringLiteral("/var/x/"));
  // The separator is added only where it is missing, so both spellings give the same folder and
  // file names can be appended directly.
  data.setDataFolder(QStringLiteral("/var/x"));
  EXPECT_EQ(data.dataFolder(), QStringLiteral("/var/x/"));
}

TEST(InternalData, BenchmarkLogsOneLineOnlyForAMeasurement) {
  const QString folder = tempFolder("bench");
  CInternalData data;
  data.setDataFolder(folder);
  data.setBenchmarkEnabled(true);
  // Benchmarking is on but nothing has been timed, so the call must not even create the file.
  data.logBenchmark();
  EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/EWEregBenchmark.txt")));
  data.startTiming();
  data.stopTiming();
  data.logBenchmark();
  // Logging uses the measurement up: the start time is back at midnight, the value that stands for
  // none.
  EXPECT_EQ(data.timingStart(), QTime(0, 0));
  QFile log(folder + QStringLiteral("/EWEregBenchmark.txt"));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QByteArray text = log.readAll();
  EXPECT_EQ(text.count('\n'), 1);
  EXPECT_TRUE(text.contains("\t\t")) << text.toStdString();
  EXPECT_TRUE(text.contains("ms")) << text.toStdString();
}

TEST(InternalData, UnwritableDataFolderSwitchesTheLogsOff) {
  CInternalData data;
  data.setDataFolder(QStringLiteral("/nonexistent/folder"));
  data.setBenchmarkEnabled(true);
  // A timing must be under way, or logBenchmark would have nothing to write and would never meet
  // the missing folder.
  data.startTiming();
  data.logBenchmark();
  EXPECT_FALSE(data.benchmarkEnabled());
  data.setNetworkStatusEnabled(true);
  // The failed write is reported once and turns the setting off, so that later calls do not try
  // the same folder again.
  EXPECT_FALSE(data.logNetworkStatus(QStringLiteral("line")));
  EXPECT_FALSE(data.networkStatusEnabled());
}

TEST(InternalData, WithoutADataFolderNothingIsWrittenAnywhere) {
  CInternalData internal;
  internal.setDataFolder(QString());
  // Adding the usual trailing separator to an empty name would give "/", and the logs would then
  // go to the root folder.
  EXPECT_TRUE(internal.dataFolder().isEmpty()) << "not the root folder";
  internal.setNetworkStatusEnabled(true);
  EXPECT_FALSE(internal.logNetworkStatus(QStringLiteral("line")));
  // This object gets the address of the store declared above it. Locals are destroyed in reverse
  // order, so the store outlives it.
  CWizardData data;
  data.setInternalData(&internal);
  EXPECT_EQ(data.writeDebugPage(QStringLiteral("page")), 1);
}

TEST(InternalData, LogsAndTheDebugPageAreNotWrittenThroughALink) {
  const QString folder = tempFolder("shared") + QLatin1Char('/');
  const QString victim = tempFolder("victim") + QStringLiteral("/own.txt");
  QFile own(victim);
  ASSERT_TRUE(own.open(QIODevice::WriteOnly));
  own.write("the victim's own file\n");
  own.close();
  // The links carry the names of the three files written below, so each write would land in the
  // other file if links were followed.
  for (const char* name : {"EWNetworkStatus.txt", "EWEregBenchmark.txt", "EWDebugEreg.html"})
    ASSERT_TRUE(QFile::link(victim, folder + QLatin1String(name)));
  CInternalData internal;
  internal.setDataFolder(folder);
  internal.setNetworkStatusEnabled(true);
  EXPECT_FALSE(internal.logNetworkStatus(QStringLiteral("line")));
  internal.setBenchmarkEnabled(true);
  // Without a finished measurement logBenchmark would return early, and the link would not be put
  // to the test.
  internal.startTiming();
  internal.stopTiming();
  internal.logBenchmark();
  EXPECT_FALSE(internal.benchmarkEnabled());
  CWizardData data;
  data.setInternalData(&internal);
  EXPECT_EQ(data.writeDebugPage(QStringLiteral("page")), 1);
  ASSERT_TRUE(own.open(QIODevice::ReadOnly));
  EXPECT_EQ(own.readAll(), QByteArray("the victim's own file\n"));

  // In a folder of its own the log is made for the user alone.
  const QString mine = tempFolder("mine") + QLatin1Char('/');
  internal.setDataFolder(mine);
  // The failed write above turned the setting off, so it has to be turned on again for the new
  // folder.
  internal.setNetworkStatusEnabled(true);
  EXPECT_TRUE(internal.logNetworkStatus(QStringLiteral("line")));
  EXPECT_EQ(QFileInfo(mine + QStringLiteral("EWNetworkStatus.txt")).permissions() &
                (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
            QFileDevice::Permissions());
}

TEST(InternalData, ANewSettingsFileIsPrivateAndOneThatCannotBeWrittenAnswersFalse) {
  const QString folder = tempFolder("settings");
  CInternalData data;
  data.setSettingsFile(folder + QStringLiteral("/wizard.ini"));
  ASSERT_TRUE(data.writeSetting(QStringLiteral("G"), QStringLiteral("k"), QStringLiteral("v")));
  EXPECT_EQ(QFileInfo(folder + QStringLiteral("/wizard.ini")).permissions() &
                (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
            QFileDevice::Permissions())
      << "a new settings file is the user's alone";
  vesk::testbench::makeReadOnly((folder + QStringLiteral("/wizard.ini")).toStdString());
  // The folder is made read-only as well, so that the file can neither be written in place nor be
  // replaced by a new one.
  vesk::testbench::makeReadOnly(folder.toStdString());
  EXPECT_FALSE(data.writeSetting(QStringLiteral("G"), QStringLiteral("k"), QStringLiteral("w")));
  QFile file(folder + QStringLiteral("/wizard.ini"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // A failed write leaves the earlier value in the file; "w" has not reached it.
  EXPECT_TRUE(file.readAll().contains("k=v"));
}

// A stored variant is what Qt's reader deserialises, and a damaged one crashes
// it: the file is read as plain texts, as broken, and replaced at the next write.
TEST(InternalData, ASettingsFileWithAStoredVariantGivesTheDefaultsAndIsReplaced) {
  const QString path = tempFolder("settings") + QStringLiteral("/wizard.ini");
  vesk::testbench::writeFile(path.toStdString(), "[G]\nk=kept\nn=@Variant(\\0\\0\\0G\\x7f\\xff\\xff\\xff)\n");
  CInternalData data;
  data.setSettingsFile(path);
  // The key "k" holds plain text, yet it gives the default too: one stored variant makes the whole
  // file count as broken, not just its own key.
  EXPECT_EQ(data.readSetting(QStringLiteral("G"), QStringLiteral("k"), QStringLiteral("d")),
            QStringLiteral("d"));
  EXPECT_EQ(data.readSettingInt(QStringLiteral("G"), QStringLiteral("n"), 7), 7);
  EXPECT_TRUE(data.writeSettingInt(QStringLiteral("G"), QStringLiteral("n"), 42));
  // Reading with the default 0 shows that 42 comes from the new file and not from the default.
  EXPECT_EQ(data.readSettingInt(QStringLiteral("G"), QStringLiteral("n"), 0), 42);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_FALSE(file.readAll().contains("@Variant"));
}

TEST(InternalData, SettingsRoundTrip) {
  const QString folder = tempFolder("settings");
  CInternalData data;
  data.setSettingsFile(folder + QStringLiteral("/wizard.ini"));
  // No file exists yet, which a read answers with the default.
  EXPECT_EQ(data.readSetting(QStringLiteral("G"), QStringLiteral("k"), QStringLiteral("d")),
            QStringLiteral("d"));
  EXPECT_TRUE(data.writeSettingInt(QStringLiteral("G"), QStringLiteral("n"), 42));
  EXPECT_EQ(data.readSettingInt(QStringLiteral("G"), QStringLiteral("n"), 0), 42);
}

TEST(LocalizedDataLocation, TakesTheFirstWindowsPlatformsKey) {
  const QString folder = QString::fromStdString(vesk::testbench::TestHome::commonDataDir().string()) +
                         QStringLiteral("/Tarnwick/Vesk");
  QDir().mkpath(folder);
  const QString file = folder + QStringLiteral("/VeskCustomEnv.xml");
  const auto write = [&](const QByteArray& bytes) {
    QFile out(file);
    out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    out.write(bytes);
  };
  CWizardData data;
  data.setLocale(QStringLiteral("de_DE"));
  // No pages there: the locale falls back to en_US.
  data.setResourceLocation(QStringLiteral("/unchanged"));
  // There is no settings file at this point; that is answered with false, just as an unusable one
  // is.
  EXPECT_FALSE(data.localizedDataLocation());
  write(
      "<VESKCUSTOMENV><PLATFORM OS=\"Mac\"><KEY ID=\"VESK_LOCALIZED_DATA_LOCATION\">/mac</KEY>"
      "</PLATFORM><PLATFORM OS=\"Windows\"><KEY ID=\"OTHER\">/x</KEY>"
      "<KEY ID=\"VESK_LOCALIZED_DATA_LOCATION\">/srv/pages</KEY></PLATFORM></VESKCUSTOMENV>");
  // The Mac platform is passed over although it stands first, and so is the other key. The
  // location is the key's value plus the folder of the current locale, hence "/srv/pages/en-US"
  // and not a German folder.
  EXPECT_TRUE(data.localizedDataLocation());
  EXPECT_EQ(data.resourceLocation(), QStringLiteral("/srv/pages/en-US"));
  write(
      "<VESKCUSTOMENV><PLATFORM OS=\"Windows\"><KEY ID=\"OTHER\">/x</KEY></PLATFORM>"
      "<PLATFORM OS=\"Windows\"><KEY ID=\"VESK_LOCALIZED_DATA_LOCATION\">/late</KEY></PLATFORM>"
      "</VESKCUSTOMENV>");
  // Only the first Windows platform is searched. It lacks the key, and the second one, which has
  // it, is not consulted.
  EXPECT_FALSE(data.localizedDataLocation());
  write("<broken");
  EXPECT_FALSE(data.localizedDataLocation());
  // The right key, but inside a nesting that would overflow the parser's stack.
  write(QByteArray("<x>").repeated(100000) +
        "<VESKCUSTOMENV><PLATFORM OS=\"Windows\"><KEY ID=\"VESK_LOCALIZED_DATA_LOCATION\">/deep</KEY>"
        "</PLATFORM></VESKCUSTOMENV>" +
        QByteArray("</x>").repeated(100000));
  EXPECT_FALSE(data.localizedDataLocation());
  // Each failed call above left the last good location in place.
  EXPECT_EQ(data.resourceLocation(), QStringLiteral("/srv/pages/en-US"));
}
