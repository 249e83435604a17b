#pragma once
// Checks of what a user typed into a form field: each answers true when the
// text is acceptable. Pure functions; any thread. The patterns are fixed Qt
// regular expressions; their quirks are part of the contract.

#include <Enrolwise/enrolwise_export.h>

#include <QChar>
#include <QString>

namespace vesk::enrolwise::validators {

/// Ideographic space to blank, full-width forms U+FF00..U+FF5E to ASCII.
ENROLWISE_EXPORT QString normalizeWidth(const QString& text);

/// Which characters checkLengthAndCharacters refuses.
enum class Forbidden { SetA, SetB };
/// Trimmed and normalised length within [minimum, maximum] (a negative bound
/// is no bound) and no character of the set.
ENROLWISE_EXPORT bool checkLengthAndCharacters(const QString& text, int minimum, int maximum, Forbidden set);
/// The trimmed, normalised text matches `pattern` as a whole.
ENROLWISE_EXPORT bool matchesExactly(const QString& text, const QString& pattern);
ENROLWISE_EXPORT bool characterMatches(QChar character, const QString& pattern);
ENROLWISE_EXPORT bool isHalfWidthKatakana(QChar character);
ENROLWISE_EXPORT bool isFullWidthKatakana(QChar character);
ENROLWISE_EXPORT bool isWideDigit(QChar character);
ENROLWISE_EXPORT bool containsLetter(const QString& text);
ENROLWISE_EXPORT bool hasNoWideDigit(const QString& text);

ENROLWISE_EXPORT bool isValidName(const QString& text);
ENROLWISE_EXPORT bool isValidShortText(const QString& text);
ENROLWISE_EXPORT bool isValidShortTextWithoutWideDigits(const QString& text);
ENROLWISE_EXPORT bool isValidIdentifier(const QString& text, bool asciiOnly);
ENROLWISE_EXPORT bool isValidNameWithoutWideForms(const QString& text);
ENROLWISE_EXPORT bool isValidWideName(const QString& text);
ENROLWISE_EXPORT bool isValidWideText(const QString& text);
ENROLWISE_EXPORT bool isKatakanaText(const QString& text);
ENROLWISE_EXPORT bool isValidEmail(const QString& text);
/// Telephone and fax numbers alike.
ENROLWISE_EXPORT bool isValidPhoneNumber(const QString& text);
ENROLWISE_EXPORT bool isValidFreeText(const QString& text);
ENROLWISE_EXPORT bool isValidLetterText(const QString& text);
ENROLWISE_EXPORT bool hasNoSpace(const QString& text);
/// 0..9999; a text that is no number reads as 0.
ENROLWISE_EXPORT bool isSmallNumber(const QString& text);
ENROLWISE_EXPORT bool isValidPostalText(const QString& text);
ENROLWISE_EXPORT bool isValidUsZipCode(const QString& text);
ENROLWISE_EXPORT bool isValidJpPostalCode(const QString& text);

}  // namespace vesk::enrolwise::validators
