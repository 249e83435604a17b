// The page data script file that carries the run's values to the pages.
#include <gtest/gtest.h>

#include "qt_print.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextCodec>

#include "wizard/InternalData.h"
#include "wizard/WizardData.h"

using vesk::enrolwise::CInternalData;
using vesk::enrolwise::CWizardData;

namespace {

// Tests the script file that CWizardData writes into its own temporary folder, and that folder's
// lifetime. A test sets values, calls writePageDataScript and gets the text back through this
// function, which hands out the first two bytes as the mark and decodes the rest as UTF-16LE. The
// script has to be written first, and the CWizardData has to be alive, because the folder goes
// with it.
QString readScript(const CWizardData& data, QByteArray* head = nullptr) {
  QFile file(data.workingFolder() + QStringLiteral("eweregconfdata.js"));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  if (head) *head = bytes.left(2);
  return QTextCodec::codecForName("UTF-16LE")->toUnicode(bytes.mid(2));
}

}  // namespace

TEST(PageDataScript, StartsWithMarkAndVersionAndNoValueEndsItsString) {
  CWizardData data;
  CInternalData internal;
  // The two objects refer to each other, so both links are set before the script is written.
  data.setInternalData(&internal);
  internal.setWizardData(&data);
  data.setNoInternetCheck(true);
  // The value holds a quote, a backslash, LF, CR and U+2028, which could end or alter a script
  // string if written raw. The letters between them show that the neighbours survive.
  data.setProductResourceValue(0, QStringLiteral("/a\"b\\c\nd\re\u2028f"));
  data.setProductResourceValue(1, QStringLiteral("a longer value than the one that replaces it"));
  ASSERT_EQ(data.writePageDataScript(), 0);
  data.setProductResourceValue(1, QStringLiteral("second"));  // nothing of the longer script is left
  ASSERT_EQ(data.writePageDataScript(), 0);

  QByteArray head;
  const QString script = readScript(data, &head);
  EXPECT_EQ(head, QByteArray("\xFF\xFE", 2));
  EXPECT_TRUE(script.startsWith(QStringLiteral("var ver=\"ew08\";\r\n")));
  EXPECT_TRUE(script.contains(QStringLiteral("var internetconnection=\"y\";\r\n")));
  EXPECT_TRUE(script.contains(QStringLiteral("var bkcolor=\"FFFFFF\";\r\n")));
  EXPECT_TRUE(script.contains(QStringLiteral("var resourceBandImage=\"second\";\r\n")));
  // The page reads the stored text itself, written with the script's escapes.
  EXPECT_TRUE(
      script.contains(QStringLiteral("var resourceBannerImage=\"/a\\\"b\\\\c\\nd\\re\\u2028f\";\r\n")))
      << script.toStdString();
  // Every line is one whole assignment of one string: no value broke out.
  const QRegularExpression line(
      QStringLiteral("^var [A-Za-z]+=\"(?:[^\"\\\\\\r\\n\\x{2028}\\x{2029}]|\\\\[^\\r\\n])*\";$"));
  // A raw CRLF inside a value would raise the count of six, and a lone CR or LF would fail the
  // pattern.
  const QStringList lines = script.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  EXPECT_EQ(lines.size(), 6);
  for (const QString& l : lines) EXPECT_TRUE(line.match(l).hasMatch()) << l.toStdString();
}

TEST(PageDataScript, ReportsOneWhenTheFolderIsGone) {
  CWizardData data;
  CInternalData internal;
  data.setInternalData(&internal);
  data.setNoInternetCheck(true);
  // With the folder gone the file can't be created, which the write reports as 1. The destructor
  // then also meets a missing folder.
  ASSERT_TRUE(QDir(data.workingFolder()).removeRecursively());
  EXPECT_EQ(data.writePageDataScript(), 1);
}

TEST(WorkingFolder, IsNewPrivateToTheUserAndRemovedWithTheObject) {
  // Declared outside the block so that the paths outlive the objects and can be looked up after
  // their destructors.
  QString first, second;
  {
    CWizardData a;
    CWizardData b;
    first = a.workingFolder();
    second = b.workingFolder();
    ASSERT_FALSE(first.isEmpty());
    EXPECT_NE(first, second);
    EXPECT_TRUE(first.endsWith(QLatin1Char('/')));
    EXPECT_TRUE(first.startsWith(QDir::tempPath()));
    // The mask leaves only the group and other bits, which must all be clear; the owner's bits are
    // not compared.
    EXPECT_EQ(QFileInfo(first).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                                QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
              QFile::Permissions());
    a.setNoInternetCheck(true);
    // Puts a file into the first folder, so the removal is tested on a filled folder as well as on
    // the empty second one.
    ASSERT_EQ(a.writePageDataScript(), 0);
  }
  EXPECT_FALSE(QFileInfo::exists(first));
  EXPECT_FALSE(QFileInfo::exists(second));
}
