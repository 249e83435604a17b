// The mail hand-over's checks of its texts and its field widths.
#include <gtest/gtest.h>

#include "qt_print.h"

#include "wizard/WebBrowser.h"

using namespace vesk::enrolwise;

// Checks how the mail hand-over picks a result code for its four texts and how it cuts a text to a
// field width in bytes.
TEST(MailTextCheck, TheLastTextWithAWideCharacterDecides) {
  const QString cyrillic = QString::fromUtf8("\xd0\x96");
  const QString latin1 = QString::fromUtf8("\xc3\xbc");
  // U+00FC passes with 0, U+0416 counts as wide. In the last row three texts are wide and the
  // attachment's 1013 wins.
  struct Case {
    QString to, subject, body, attachment;
    int result;
  } cases[] = {
      {"a@b", latin1, latin1, "", 0},
      {cyrillic, "", "", "", 1010},
      {"a@b", cyrillic, cyrillic, "", 1012},
      {cyrillic, cyrillic, "", cyrillic, 1013},
  };
  for (const auto& c : cases)
    EXPECT_EQ(mailTextCheck(c.to, c.subject, c.body, c.attachment), c.result) << c.result;
}

TEST(MailField, NeverOverrunsItsWidthNorSplitsACharacter) {
  EXPECT_EQ(mailField(QStringLiteral("short"), 512), QByteArray("short"));
  // The 600 characters take 1200 bytes in UTF-8. At two bytes each, at most 510 of the 511 allowed
  // can be used.
  const QByteArray cut = mailField(QString(600, QChar(0xFC)), 512);
  EXPECT_LE(cut.size(), 511);
  EXPECT_EQ(cut.size() % 2, 0);
  EXPECT_EQ(QString::fromUtf8(cut), QString(cut.size() / 2, QChar(0xFC)));
}
