// The text encodings around the pages.
#include <gtest/gtest.h>

#include "qt_print.h"

#include "wizard/WizardData.h"

using vesk::enrolwise::CWizardData;

// Compares complete results of CWizardData's static text helpers on small inputs: three return an
// encoded copy, and two edit the string handed to them. The tests share no state, so they can run
// in any order.
TEST(UrlEncode, KeepsTheSafeSetAndEncodesTheRestAsPercentBytes) {
  // The expected hex digits are lower case. U+00FC becomes the single byte %fc, not its UTF-8
  // pair, while U+0416, which doesn't fit in one byte, passes through unencoded.
  struct Case {
    QString in, out;
  } cases[] = {
      {QStringLiteral("C:\\Temp\\EW x"), QStringLiteral("C%3a%5cTemp%5cEW%20x")},
      {QStringLiteral("$-_.+!*'(),aZ09"), QStringLiteral("$-_.+!*'(),aZ09")},
      {QStringLiteral("100%"), QStringLiteral("100%25")},
      {QStringLiteral("/t#a?b"), QStringLiteral("%2ft%23a%3fb")},
      {QString::fromUtf8("\xc3\xbc"), QStringLiteral("%fc")},
      {QString::fromUtf8("\xd0\x96"), QString::fromUtf8("\xd0\x96")},
  };
  for (const auto& c : cases) EXPECT_EQ(CWizardData::urlEncode(c.in), c.out) << c.in.toStdString();
}

TEST(EscapeXml, EscapesMarkupAndEndsAtNul) {
  EXPECT_EQ(CWizardData::escapeXml(QStringLiteral("a<b>&\"'\\\n\r")),
            QStringLiteral("a&lt;b&gt;&amp;&quot;&apos;&#92;&#10;&#13;"));
  // The "cd" after the NUL has to vanish from the result, although QString itself counts it as
  // text.
  QString withNul = QStringLiteral("ab");
  withNul += QChar(0);
  withNul += QStringLiteral("cd");
  EXPECT_EQ(CWizardData::escapeXml(withNul), QStringLiteral("ab"));
}

TEST(EscapeJavaScript, ReplacesBackslashFirstAndDoesNotEscapeItsOwnAmpersand) {
  EXPECT_EQ(CWizardData::escapeJavaScript(QStringLiteral("a\\b\"c")), QStringLiteral("a&#92;b&#34;c"));
  EXPECT_EQ(CWizardData::escapeJavaScript(QString()), QString());
}

TEST(TextHelpers, InsertAfterAndStripWhitespace) {
  QString text = QStringLiteral("<head><body>");
  CWizardData::insertAfter(text, QStringLiteral("<body>"), QStringLiteral("X"));
  EXPECT_EQ(text, QStringLiteral("<head><body>X"));
  // A marker at index 0 inserts nothing, whereas "<body>" at index 6 above does.
  QString atStart = QStringLiteral("<head>rest");
  CWizardData::insertAfter(atStart, QStringLiteral("<head>"), QStringLiteral("X"));
  EXPECT_EQ(atStart, QStringLiteral("<head>rest"));
  // Blanks, CR and LF go; the tab stays.
  QString spaced = QStringLiteral(" a\tb\r\nc ");
  CWizardData::stripWhitespace(spaced);
  EXPECT_EQ(spaced, QStringLiteral("a\tbc"));
}
