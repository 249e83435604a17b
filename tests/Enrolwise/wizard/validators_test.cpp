// The input validators, the patterns' quirks included.
#include <gtest/gtest.h>

#include "qt_print.h"

#include <Enrolwise/Validators.h>

#include <functional>

using namespace vesk::enrolwise::validators;

namespace {

// The full-width form of an ASCII text.
QString wide(const char* ascii) {
  QString out;
  // Printable ASCII lies 0xFEE0 below its full-width form: 'A' is 0x41 and becomes 0xFF21. The
  // blank doesn't follow that shift and needs U+3000.
  for (const char* p = ascii; *p; ++p) out += QChar(ushort(*p == ' ' ? 0x3000 : *p + 0xFEE0));
  return out;
}

// One row of the table: what names the row in a failure message, and accepted is the answer the
// validator must give for text.
struct Case {
  const char* what;
  std::function<bool(const QString&)> validator;
  QString text;
  bool accepted;
};

}  // namespace

TEST(Validators, AcceptAndRefuseAsTheirRulesSay) {
  // The wrappers give the validators one signature, so that a single table can hold them all.
  const auto name = [](const QString& t) { return isValidName(t); };
  const auto email = [](const QString& t) { return isValidEmail(t); };
  // The accepted number has eleven characters with its hyphen; seven digits are too few, and a
  // slash is refused even at that same length.
  const auto phone = [](const QString& t) { return isValidPhoneNumber(t); };
  const auto zip = [](const QString& t) { return isValidUsZipCode(t); };
  // The hyphen is optional but may not lead or trail, and unlike the katakana check this one
  // refuses an empty text.
  const auto jp = [](const QString& t) { return isValidJpPostalCode(t); };
  const auto kana = [](const QString& t) { return isKatakanaText(t); };
  // Text that is no number is accepted, so true doesn't mean that a number was entered. Digits too
  // long to read are still refused, as are 10000 and -1.
  const auto small = [](const QString& t) { return isSmallNumber(t); };
  // The second argument stays true for both identifier rows; the other setting is not covered
  // here.
  const auto ident = [](const QString& t) { return isValidIdentifier(t, true); };
  // The name limit is 50 letters. The row with 51 also has two leading blanks and must fail
  // whether or not these are counted. The full-width less-than sign is refused just like the ASCII
  // one.
  const Case cases[] = {
      {"full-width name", name, wide("Anna Smith"), true},
      {"less-than", name, QStringLiteral("Ann<a"), false},
      {"full-width less-than", name, QStringLiteral("Ann") + QChar(0xFF1C), false},
      {"50 letters", name, QString(50, QLatin1Char('a')), true},
      {"51 letters", name, QStringLiteral("  ") + QString(51, QLatin1Char('a')), false},
      {"digits only", name, QStringLiteral("1234"), false},
      {"dotted local part, two suffixes", email, QStringLiteral("anna.smith@mail.example.co.uk"), true},
      {"no dot after at", email, QStringLiteral("anna@localhost"), false},
      {"seven characters", phone, QStringLiteral("1234567"), false},
      {"slash", phone, QStringLiteral("089/1234567"), false},
      {"plain number", phone, QStringLiteral("089-1234567"), true},
      {"five digits", zip, QStringLiteral("12345"), true},
      {"zip plus four", zip, QStringLiteral("12345-6789"), true},
      {"four digits", zip, QStringLiteral("1234"), false},
      {"hyphenated", jp, QStringLiteral("123-4567"), true},
      {"seven digits", jp, QStringLiteral("1234567"), true},
      {"leading hyphen", jp, QStringLiteral("-1234567"), false},
      {"trailing hyphen", jp, QStringLiteral("1234567-"), false},
      {"eight digits", jp, QStringLiteral("12345678"), false},
      {"empty", jp, QString(), false},
      {"empty kana", kana, QString(), true},
      {"kana with blank", kana, QString(QChar(0x30A2)) + QLatin1Char(' ') + QChar(0x30A4), true},
      {"half-width kana", kana, QString(QChar(0xFF71)), false},
      {"not a number", small, QStringLiteral("abc"), true},
      {"ten thousand", small, QStringLiteral("10000"), false},
      {"negative", small, QStringLiteral("-1"), false},
      {"too large to read", small, QStringLiteral("99999999999999999999"), false},
      {"ascii identifier", ident, QStringLiteral("AB-12 x"), true},
      {"identifier with underscore", ident, QStringLiteral("AB_12"), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.validator(c.text), c.accepted) << c.what << ": " << c.text.toStdString();
}

TEST(Validators, BuildingBlocks) {
  // U+FF01 less 0xFEE0 is 0x21, the exclamation mark; U+3000 becomes a plain blank and U+FF21
  // becomes 'A'.
  EXPECT_EQ(normalizeWidth(QString(QChar(0xFF01)) + QChar(0x3000) + QChar(0xFF21)), QStringLiteral("! A"));
  // The text has five characters but passes with both bounds at 3, so the outer blanks don't
  // count.
  EXPECT_TRUE(checkLengthAndCharacters(QStringLiteral(" abc "), 3, 3, Forbidden::SetA));
  // Bounds of -1 switch the length test off, leaving the slash to decide: SetB forbids it, SetA
  // lets it through.
  EXPECT_FALSE(checkLengthAndCharacters(QStringLiteral("a/b"), -1, -1, Forbidden::SetB));
  EXPECT_TRUE(checkLengthAndCharacters(QStringLiteral("a/b"), -1, -1, Forbidden::SetA));
  // The class of the full-width pattern also holds "(", ")" and "|".
  EXPECT_TRUE(isFullWidthKatakana(QLatin1Char('|')));
  // U+FF11 is the full-width 1; the ASCII digit doesn't count as wide.
  EXPECT_TRUE(isWideDigit(QChar(0xFF11)));
  EXPECT_FALSE(isWideDigit(QLatin1Char('1')));
}
