#include <Enrolwise/Validators.h>

#include <QRegExp>

namespace vesk::enrolwise::validators {

namespace {

const QString& forbiddenCharacters(Forbidden set) {
  static const QString setA = QStringLiteral("*\\{}[]^$=!<>%|?\";~");
  static const QString setB = QStringLiteral("`'") + setA + QStringLiteral("/");
  return set == Forbidden::SetA ? setA : setB;
}

bool anyCharacter(const QString& text, bool (*test)(QChar)) {
  for (QChar c : text)
    if (test(c)) return true;
  return false;
}

bool isAsciiLetterOrDigit(QChar c) { return characterMatches(c, QStringLiteral("[a-zA-Z0-9]")); }

}  // namespace

QString normalizeWidth(const QString& text) {
  QString out = text;
  for (QChar& c : out) {
    const ushort u = c.unicode();
    if (u == 0x3000)
      c = QLatin1Char(' ');
    else if (u >= 0xFF00 && u <= 0xFF5E)
      c = QChar(ushort(u - 0xFEE0));
  }
  return out;
}

bool checkLengthAndCharacters(const QString& text, int minimum, int maximum, Forbidden set) {
  const QString t = normalizeWidth(text.trimmed());
  if (minimum >= 0 && t.length() < minimum) return false;
  if (maximum >= 0 && t.length() > maximum) return false;
  const QString& forbidden = forbiddenCharacters(set);
  for (QChar c : t)
    if (forbidden.contains(c)) return false;
  return true;
}

bool matchesExactly(const QString& text, const QString& pattern) {
  QRegExp expression(pattern);
  return expression.exactMatch(normalizeWidth(text.trimmed()));
}

bool characterMatches(QChar character, const QString& pattern) {
  QRegExp expression(pattern);
  return expression.exactMatch(QString(character));
}

bool isHalfWidthKatakana(QChar character) {
  return characterMatches(character, QStringLiteral("[\\xFF61-\\xFF9F]{1}$"));
}

bool isFullWidthKatakana(QChar character) {
  return characterMatches(character, QStringLiteral("[(\\x30A0-\\x30FF)|(\\x31F0-\\x31FF)]{1}$"));
}

bool isWideDigit(QChar character) { return character.isDigit() && character.unicode() > 0x100; }

bool containsLetter(const QString& text) {
  return anyCharacter(text, [](QChar c) { return c.isLetter(); });
}

bool hasNoWideDigit(const QString& text) { return !anyCharacter(text, isWideDigit); }

bool isValidName(const QString& text) {
  return checkLengthAndCharacters(text, 1, 50, Forbidden::SetA) && containsLetter(text);
}

bool isValidShortText(const QString& text) { return checkLengthAndCharacters(text, 1, 50, Forbidden::SetA); }

bool isValidShortTextWithoutWideDigits(const QString& text) {
  return isValidShortText(text) && hasNoWideDigit(text);
}

bool isValidIdentifier(const QString& text, bool asciiOnly) {
  if (!isValidShortText(text)) return false;
  for (QChar c : text) {
    if (c.isSpace()) continue;
    if (asciiOnly) {
      if (!characterMatches(c, QStringLiteral("[0-9a-zA-Z-]"))) return false;
    } else if (isWideDigit(c) || isHalfWidthKatakana(c)) {
      return false;
    }
  }
  return true;
}

bool isValidNameWithoutWideForms(const QString& text) {
  return isValidName(text) &&
         !anyCharacter(text, [](QChar c) { return isWideDigit(c) || isHalfWidthKatakana(c); });
}

bool isValidWideName(const QString& text) {
  return isValidName(text) && !anyCharacter(text, [](QChar c) {
           return isWideDigit(c) || isHalfWidthKatakana(c) || isAsciiLetterOrDigit(c);
         });
}

bool isValidWideText(const QString& text) {
  return isValidShortText(text) && hasNoWideDigit(text) &&
         matchesExactly(text, QStringLiteral("[\\x0100-\\xffff\\.,-\\s]{1,}$")) &&
         !anyCharacter(text, isHalfWidthKatakana);
}

bool isKatakanaText(const QString& text) {
  for (QChar c : text)
    if (!c.isSpace() && !isFullWidthKatakana(c)) return false;
  return true;
}

bool isValidEmail(const QString& text) {
  return matchesExactly(
      text, QStringLiteral("^[a-zA-Z0-9_\\-\\+\\.]{1,50}@([a-zA-Z0-9_\\-\\%\\#\\!\\+]+(\\.[a-zA-"
                           "Z0-9_\\-\\+\\%\\#\\!]+)*)+(\\.)[a-zA-Z0-9\\-_]{1,4}(\\.[a-zA-Z]{2})*$"));
}

bool isValidPhoneNumber(const QString& text) {
  return checkLengthAndCharacters(text, 8, 20, Forbidden::SetB) &&
         matchesExactly(text, QStringLiteral("^[(]*[0-9]{2,}[:-)._]*[(]*[0-9-_,\\.:]{6,}[:-)._]*(("
                                             "[(]*[extEXT]{1,3})*[0-9[:-)._xX]{2,}([:-)._xX]|["
                                             "extEXT]{1,3})*)*$"));
}

bool isValidFreeText(const QString& text) {
  return matchesExactly(text, QStringLiteral("[\\w\\s/:\\x0008\\x000D]{1,1024}")) && containsLetter(text);
}

bool isValidLetterText(const QString& text) { return containsLetter(text) && hasNoWideDigit(text); }

bool hasNoSpace(const QString& text) {
  return !anyCharacter(text, [](QChar c) { return c.isSpace(); });
}

bool isSmallNumber(const QString& text) {
  bool ok = false;
  const qlonglong value = text.toLongLong(&ok, 10);
  if (ok) return value >= 0 && value <= 9999;
  // A number too large to read is not small; any other text reads as 0.
  return !QRegExp(QStringLiteral("[+-]?[0-9]+")).exactMatch(text.trimmed());
}

bool isValidPostalText(const QString& text) { return checkLengthAndCharacters(text, 3, 10, Forbidden::SetB); }

bool isValidUsZipCode(const QString& text) {
  return matchesExactly(text, QStringLiteral("[0-9]{5}((-|\\s)*[0-9]{4})*$"));
}

bool isValidJpPostalCode(const QString& text) {
  if (!matchesExactly(text, QStringLiteral("[0-9\\-]{7,8}"))) return false;
  if (text.startsWith(QLatin1Char('-')) || text.endsWith(QLatin1Char('-'))) return false;
  QString digits = text;
  digits.remove(QRegExp(QStringLiteral("[^0-9]")));
  return QRegExp(QStringLiteral("[0-9]{7,7}")).exactMatch(digits) && hasNoWideDigit(text);
}

}  // namespace vesk::enrolwise::validators
