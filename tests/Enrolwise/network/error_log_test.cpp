// The error-report log: its exact format, appends that never damage earlier
// records, and appends from several processes at once.
#include "network/BERErrorLog.h"
#include "network/BERErrorRecord.h"

#include <Enrolwise/Wizard.h>

#include <platform/module.h>
#include <testbench/testbench.h>

#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace vesk::enrolwise {
namespace {

using testbench::TestHome;

// A fixed moment, so that the expected bytes can spell it out: the hour 1 has to come out as 01,
// giving 2026-12-18T01:30:05.
const QDateTime kWhen(QDate(2026, 12, 18), QTime(1, 30, 5));

// A file that cannot be opened reads as empty, just like one without content, so comparing with an
// empty array does not show that the file exists.
QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Only the folder is made here, not the log, so the first append to this path meets a missing
// file.
QString logIn(const std::string& prefix) {
  return QString::fromStdString((TestHome::makeTempDir(prefix) / "EWBERReport.log").string());
}

/// A record with every field set, with characters that need escaping.
struct FullRecord : CBERErrorRecord {
  FullRecord();
};
FullRecord::FullRecord() {
  CBERErrorRecord& record = *this;
  // The language is the second argument here but the last one of setShortProductInfo; all are
  // strings, so the compiler does not notice a swap.
  record.setProductInfo(QStringLiteral("Tax & Co"), QStringLiteral("de_DE"), QStringLiteral("11"),
                        QStringLiteral("0"), QStringLiteral("19"), QLatin1Char('P'));
  record.setError(QStringLiteral("https://h/a?b=1&c=2"), QStringLiteral("Timeout"), QStringLiteral("a < b"));
  record.setProperty(QStringLiteral("/uri"), QStringLiteral("Grüße"));
}

// The release is joined from the version parts and the suffix: 11, 0, 19 and P give 11.0.19.P,
// while the short form has two parts and gives 11.0.
TEST(ErrorRecord, ReleaseFormsAndClearingKeepsTheProduct) {
  FullRecord record;
  EXPECT_EQ(record.release(), QStringLiteral("11.0.19.P"));
  record.setShortProductInfo(QStringLiteral("X"), QStringLiteral("11"), QStringLiteral("0"),
                             QStringLiteral("en"));
  EXPECT_EQ(record.release(), QStringLiteral("11.0"));
  // Clearing the error takes the property with it, but the product line must survive, so that the
  // next error of the same product needs no new product call.
  record.clearError();
  EXPECT_TRUE(record.serverUrl().isEmpty() && record.errorCode().isEmpty() &&
              record.errorMessage().isEmpty());
  EXPECT_TRUE(record.propertyName().isEmpty() && record.propertyValue().isEmpty());
  EXPECT_EQ(record.productLine(), QStringLiteral("X"));
}

TEST(ErrorLog, FirstAppendWritesTheWholeDocumentWithEveryValueEscapedOnce) {
  const QString path = logIn("ber");
  ASSERT_EQ(CBERErrorLog::appendErrorReportTo(path, FullRecord(), kWhen), CBERErrorLog::Written);
  // Compared byte for byte, so tabs, CRLF ends and the order of elements are all part of the
  // format. The value is split before its last e because a hex escape takes every hex digit that
  // follows: \x9fe would be read as one number.
  const QByteArray expected =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
      "<ber:BERReports xsi:schemaLocation=\"http://schemas.vesk.invalid/schemas/Technical/"
      "BackofficeErrorReportingV1.0 BackofficeErrorReporting-1.0.xsd\" "
      "xmlns:ber=\"http://schemas.vesk.invalid/schemas/Technical/BackofficeErrorReportingV1.0\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\r\n"
      "\t<ber:BERReport>\r\n"
      "\t\t<ber:ReportTimestamp>2026-12-18T01:30:05</ber:ReportTimestamp>\r\n"
      "\t\t<ber:ProductInfoType>\r\n"
      "\t\t\t<ber:ProductLine>Tax &amp; Co</ber:ProductLine>\r\n"
      "\t\t\t<ber:Release>11.0.19.P</ber:Release>\r\n"
      "\t\t\t<ber:Module>Enrol Wise</ber:Module>\r\n"
      "\t\t\t<ber:Language>de_DE</ber:Language>\r\n"
      "\t\t</ber:ProductInfoType>\r\n"
      "\t\t<ber:ErrorInfoType>\r\n"
      "\t\t\t<ber:ServerURL>https://h/a?b=1&amp;c=2</ber:ServerURL>\r\n"
      "\t\t\t<ber:ErrorCode>Timeout</ber:ErrorCode>\r\n"
      "\t\t\t<ber:ErrorMessage>a &lt; b</ber:ErrorMessage>\r\n"
      "\t\t</ber:ErrorInfoType>\r\n"
      "\t\t<ber:PropertyInfoType>\r\n"
      "\t\t\t<ber:Property>\r\n"
      "\t\t\t\t<ber:Name>/uri</ber:Name>\r\n"
      "\t\t\t\t<ber:Value>Gr\xc3\xbc\xc3\x9f"
      "e</ber:Value>\r\n"
      "\t\t\t</ber:Property>\r\n"
      "\t\t</ber:PropertyInfoType>\r\n"
      "\t</ber:BERReport>\r\n"
      "</ber:BERReports>\r\n";
  // Compared as std::string, so that a mismatch is printed as readable text.
  EXPECT_EQ(readAll(path).toStdString(), expected.toStdString());
}

TEST(ErrorLog, NoFieldCanPutACharacterIntoTheLogThatXmlDoesNotAllow) {
  CBERErrorRecord record;
  // A host that names a product but no suffix.
  record.setProductInfo(QStringLiteral("Tax"), QStringLiteral("en\x01US"), QStringLiteral("11"),
                        QStringLiteral("0"), QStringLiteral("19"), WizardDescription().releaseSuffix);
  // 0xD800 is half of a surrogate pair and no character by itself, while 0xD83D with 0xDE00
  // encodes U+1F600. The first must vanish from the log and the second must stay whole, so a
  // filter that looks at single code units would fail here.
  const QChar lone = QChar(0xD800), pair[] = {QChar(0xD83D), QChar(0xDE00)};
  // The literal is split after \x01 because b is a hex digit and would be taken into the escape.
  // The lone surrogate is followed by U+FFFE, so it cannot pair up with the valid characters
  // behind it.
  record.setError(QStringLiteral("https://h/a\x01"
                                 "b"),
                  QString(QChar(0)) + QStringLiteral("code"),
                  QStringLiteral("two\r\nlines\tand ") + lone + QChar(0xFFFE) + QString(pair, 2));
  record.setProperty(QStringLiteral("n\x1f"), QStringLiteral("v\x7f"));
  const QByteArray lines = CBERErrorLog::recordLines(record, kWhen);
  // The cast matters where char is signed: the bytes of a UTF-8 sequence are then negative and
  // would count as smaller than 0x20.
  for (const char c : lines)
    EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\r' && c != '\n') << int(c);
  const QString text = QString::fromUtf8(lines);
  EXPECT_TRUE(text.contains(QStringLiteral("<ber:Release>11.0.19</ber:Release>"))) << lines.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("<ber:Language>enUS</ber:Language>")));
  EXPECT_TRUE(text.contains(QStringLiteral("<ber:ServerURL>https://h/ab</ber:ServerURL>")));
  EXPECT_TRUE(text.contains(QStringLiteral("<ber:ErrorCode>code</ber:ErrorCode>")));
  // The line break has to be written as character references, because an XML parser turns a raw
  // CRLF into a single line feed. The tab is kept as it is.
  EXPECT_TRUE(text.contains(QStringLiteral("<ber:ErrorMessage>two&#13;&#10;lines\tand ") + QString(pair, 2) +
                            QStringLiteral("</ber:ErrorMessage>")));
  EXPECT_TRUE(text.contains(QStringLiteral("<ber:Name>n</ber:Name>")));
  // DEL is allowed in XML 1.0.
  EXPECT_TRUE(text.contains(QStringLiteral("<ber:Value>v\x7f</ber:Value>")));

  const QString path = logIn("ber");
  ASSERT_EQ(CBERErrorLog::appendErrorReportTo(path, record, kWhen), CBERErrorLog::Written);
  ASSERT_EQ(CBERErrorLog::appendErrorReportTo(path, FullRecord(), kWhen), CBERErrorLog::Written);
  // name() leaves out the ber prefix and is compared whole, so the root element BERReports is not
  // counted. The loop also ends at a parse error, which is why hasError is asked afterwards.
  QXmlStreamReader reader(readAll(path));
  int reports = 0;
  while (!reader.atEnd())
    if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("BERReport"))
      ++reports;
  EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
  EXPECT_EQ(reports, 2) << "a later record stays readable";
}

TEST(ErrorLog, GroupsAppearOnlyWithTheirKeyField) {
  // The key fields are the product line, the server URL and the property name; each flag says
  // whether that group is expected in the output.
  struct Case {
    const char* what;
    CBERErrorRecord record;
    bool product, error, property;
  };
  // The three flags have no initial value, so every case must set all of them.
  Case cases[3];
  cases[0].what = "error code without server URL";
  cases[0].record.setError(QString(), QStringLiteral("code"), QStringLiteral("message"));
  cases[0].product = cases[0].error = cases[0].property = false;
  cases[1].what = "property value without name";
  cases[1].record.setProperty(QString(), QStringLiteral("value"));
  cases[1].record.setShortProductInfo(QStringLiteral("P"), QStringLiteral("1"), QStringLiteral("2"),
                                      QStringLiteral("en"));
  cases[1].product = true;
  cases[1].error = cases[1].property = false;
  cases[2].what = "everything";
  cases[2].record.setProductInfo(QStringLiteral("P"), QStringLiteral("en"), QStringLiteral("1"),
                                 QStringLiteral("2"), QStringLiteral("3"), QLatin1Char('R'));
  // The key alone is enough: the URL is set while code and message are empty, and the group must
  // still appear. The property below does the same with an empty value.
  cases[2].record.setError(QStringLiteral("u"), QString(), QString());
  cases[2].record.setProperty(QStringLiteral("n"), QString());
  cases[2].product = cases[2].error = cases[2].property = true;
  for (const Case& c : cases) {
    const QByteArray lines = CBERErrorLog::recordLines(c.record, kWhen);
    // A plain substring search will do, since none of the three element names is contained in
    // another.
    EXPECT_EQ(lines.contains("ProductInfoType"), c.product) << c.what;
    EXPECT_EQ(lines.contains("ErrorInfoType"), c.error) << c.what;
    EXPECT_EQ(lines.contains("PropertyInfoType"), c.property) << c.what;
  }
}

TEST(ErrorLog, LaterAppendsReplaceOnlyTheClosingLine) {
  const QString path = logIn("ber");
  // The 0 is the value of Written, which the child process also tests for.
  ASSERT_EQ(CBERErrorLog::appendErrorReportTo(path, FullRecord(), kWhen), 0);
  ASSERT_EQ(CBERErrorLog::appendErrorReportTo(path, FullRecord(), kWhen), 0);
  const QByteArray bytes = readAll(path);
  // The second append has to overwrite the old closing tag; simply adding to the end would leave
  // two. The search text below includes the bracket, so it does not match the opening tag of the
  // root, where an s follows.
  EXPECT_EQ(bytes.count("</ber:BERReports>"), 1);
  EXPECT_EQ(bytes.count("<ber:BERReport>"), 2);
  EXPECT_TRUE(bytes.endsWith(CBERErrorLog::closingLine()));
  QDomDocument document;
  EXPECT_TRUE(document.setContent(bytes));
}

TEST(ErrorLog, AFileWithAnotherEndingKeepsEveryByte) {
  // The first text has 5 bytes, fewer than the closing tag alone, so looking for the closing line
  // must cope with a file shorter than it. The second is long enough but ends inside a record.
  for (const QByteArray& old :
       {QByteArray("short"), QByteArray("<ber:BERReports>\r\n\t<ber:BERReport>cut off in the mid")}) {
    const QString path = logIn("ber");
    testbench::writeFile(path.toStdString(), old.toStdString());
    ASSERT_EQ(CBERErrorLog::appendErrorReportTo(path, FullRecord(), kWhen), 0);
    const QByteArray bytes = readAll(path);
    // The line break after the old bytes puts the new record on a line of its own. The result is
    // not parsed, as the old text is no valid start of a document.
    EXPECT_TRUE(bytes.startsWith(old + "\r\n")) << old.toStdString();
    EXPECT_TRUE(bytes.endsWith(CBERErrorLog::closingLine()));
  }
}

TEST(ErrorLog, AFileThatCannotBeWrittenAnswersNotWritten) {
  const QString path = logIn("ber");
  testbench::writeFile(path.toStdString(), "");
  testbench::makeReadOnly(path.toStdString());
  // The refusal must come back as an answer and leave the file empty, without even a header.
  EXPECT_EQ(CBERErrorLog::appendErrorReportTo(path, FullRecord(), kWhen), CBERErrorLog::NotWritten);
  EXPECT_EQ(readAll(path), QByteArray());
}

/// Runs this program as a child that appends reports to `path` (see
/// appendErrorReportsAsChildProcess) after the shell `setup`; its exit code.
std::optional<int> appendInChild(const QString& path, const std::string& setup) {
  testbench::ChildProcess::Options options;
  options.environment["VESK_TEST_APPEND_TO"] = path.toStdString();
  // bash takes the argument after the script as $0, and the quotes keep a path with spaces whole.
  // Because exec replaces the shell, the umask or limit from `setup` stays in force and the exit
  // code is the program's own.
  testbench::ChildProcess child(
      {"bash", "-c", setup + "; exec \"$0\"", platform::currentModulePath().string()}, options);
  return child.wait(testbench::Milliseconds(60000));
}

TEST(ErrorLog, ANewLogIsTheUsersAloneWhateverTheUmask) {
  const QString path = logIn("ber");
  // With umask 002 a file created with mode 0666 would end up as 0664, writable by the group, so
  // the log must ask for narrower rights itself.
  ASSERT_EQ(appendInChild(path, "umask 002"), 0);
  // Qt reports the rights of the current user apart from those of the owner, so both pairs are
  // masked out. Anything left, an execute right included, fails the test.
  EXPECT_EQ(QFileInfo(path).permissions() &
                ~(QFile::ReadUser | QFile::WriteUser | QFile::ReadOwner | QFile::WriteOwner),
            QFileDevice::Permissions());
}

TEST(ErrorLog, ALinkOrAFileOthersMayWriteIsNotAppendedTo) {
  const QString path = logIn("ber");
  const QString victim = QFileInfo(path).absolutePath() + QStringLiteral("/victim");
  testbench::writeFile(victim.toStdString(), "the victim's own file\n");
  // The log's name is now a link to the victim, and following it would change that file.
  ASSERT_TRUE(QFile::link(victim, path));
  EXPECT_EQ(CBERErrorLog::appendErrorReportTo(path, FullRecord(), kWhen), CBERErrorLog::NotWritten);
  EXPECT_EQ(readAll(victim), QByteArray("the victim's own file\n"));

  const QString shared = logIn("ber");
  ASSERT_EQ(CBERErrorLog::appendErrorReportTo(shared, FullRecord(), kWhen), CBERErrorLog::Written);
  const QByteArray before = readAll(shared);
  // The append just before succeeded on the same file, so the added group right is the only reason
  // for the refusal.
  QFile::setPermissions(shared, QFile::permissions(shared) | QFile::WriteGroup);
  EXPECT_EQ(CBERErrorLog::appendErrorReportTo(shared, FullRecord(), kWhen), CBERErrorLog::NotWritten);
  EXPECT_EQ(readAll(shared), before);
}

TEST(ErrorLog, AnAppendTheDiskRefusesLeavesTheLogAsItWas) {
  const QString path = logIn("ber");
  for (int i = 0; i < 2; ++i)
    ASSERT_EQ(CBERErrorLog::appendErrorReportTo(path, FullRecord(), kWhen), CBERErrorLog::Written);
  const QByteArray before = readAll(path);
  // What is left without header and closing line is both records together, so one record is
  // recordSize / 2.
  const int recordSize = before.size() - CBERErrorLog::header().size() - CBERErrorLog::closingLine().size();
  // These two checks keep the limit meaningful if the format changes: the log must still be below
  // 2048 bytes now and above it with one more record.
  ASSERT_LT(before.size(), 2048);
  ASSERT_LT(2048, before.size() + recordSize / 2);
  // A file may grow to 2048 bytes only: the next record does not fit.
  EXPECT_EQ(appendInChild(path, "trap '' XFSZ; ulimit -f 2"), 1);
  // ulimit -f counts blocks of 1024 bytes in bash, so 2 means 2048. The ignored XFSZ signal stays
  // ignored across exec; the write then fails with an error, where otherwise the signal would end
  // the child before it could answer 1.
  EXPECT_EQ(readAll(path).toStdString(), before.toStdString());
}

// The machine-wide lock folder is anyone's to make or to break; the log's own
// lock can be held only by those who may open the user's log. A holder of it
// costs a bounded wait, and the record waits for the next append.
TEST(ErrorLog, NoLockOthersCanTouchDecidesAndABusyLogKeepsTheRecordForTheNextAppend) {
  const QString path = logIn("ber");
  const std::string unusable = (QFileInfo(path).absolutePath() + QStringLiteral("/locks")).toStdString();
  // A plain file stands where the lock folder should be, so no lock file can be made in it.
  testbench::writeFile(unusable, "not a folder\n");
  const QByteArray saved = qgetenv("VESK_MACHINE_LOCK_DIR");
  qputenv("VESK_MACHINE_LOCK_DIR", QByteArray::fromStdString(unusable));
  EXPECT_EQ(CBERErrorLog::appendErrorReportTo(path, FullRecord(), kWhen), CBERErrorLog::Written);
  if (saved.isEmpty())
    qunsetenv("VESK_MACHINE_LOCK_DIR");
  else
    qputenv("VESK_MACHINE_LOCK_DIR", saved);

  testbench::ChildProcess::Options options;
  options.pipeStdout = true;
  auto holder = std::make_unique<testbench::ChildProcess>(
      std::vector<std::string>{"flock", "-x", path.toStdString(), "-c", "echo held; exec sleep 60"}, options);
  // flock runs the command only once it has the lock, so this line proves that the log is locked.
  // Without the wait the append below could come first and succeed.
  ASSERT_EQ(holder->readLine(testbench::Milliseconds(10000)), std::optional<std::string>("held"));
  QElapsedTimer waited;
  waited.start();
  EXPECT_EQ(CBERErrorLog::appendErrorReportTo(path, FullRecord(), kWhen), CBERErrorLog::NotWritten);
  EXPECT_LT(waited.elapsed(), 3000);
  EXPECT_EQ(readAll(path).count("<ber:BERReport>"), 1);
  // The lock has to be gone before the next append, which is expected to succeed.
  holder.reset();
  EXPECT_EQ(CBERErrorLog::appendErrorReportTo(path, FullRecord(), kWhen), CBERErrorLog::Written);
  const QByteArray bytes = readAll(path);
  // One record from before the lock, the one that was refused and the new one make three.
  EXPECT_EQ(bytes.count("<ber:BERReport>"), 3) << "the record that waited is written with the next";
  EXPECT_EQ(bytes.count("</ber:BERReports>"), 1);
  QDomDocument document;
  EXPECT_TRUE(document.setContent(bytes));
}

TEST(ErrorLog, AppendsFromSeveralProcessesInterleaveNoRecord) {
  const QString path = logIn("ber");
  std::vector<std::unique_ptr<testbench::ChildProcess>> children;
  testbench::ChildProcess::Options options;
  options.environment["VESK_TEST_APPEND_TO"] = path.toStdString();
  // All four are started before the first wait, so that their appends overlap.
  for (int i = 0; i < 4; ++i) {
    children.push_back(std::make_unique<testbench::ChildProcess>(
        std::vector<std::string>{platform::currentModulePath().string()}, options));
  }
  for (auto& child : children) EXPECT_EQ(child->wait(testbench::Milliseconds(60000)), 0);
  const QByteArray bytes = readAll(path);
  // 4 children with 40 reports each make 160. An append that overwrote another's record would
  // lower the count, even if the document still parsed.
  EXPECT_EQ(bytes.count("<ber:BERReport>"), 160);
  EXPECT_EQ(bytes.count("</ber:BERReports>"), 1);
  QDomDocument document;
  EXPECT_TRUE(document.setContent(bytes));
}

}  // namespace

// It stands outside the unnamed namespace because main, in another source file, calls it.
int appendErrorReportsAsChildProcess(const char* path) {
  // The test above counts on this number; change both together.
  for (int i = 0; i < 40; ++i) {
    if (CBERErrorLog::appendErrorReportTo(QString::fromLocal8Bit(path), FullRecord(), kWhen) != 0) return 1;
  }
  return 0;
}

}  // namespace vesk::enrolwise
