#include "decisions.h"

#include <platform/ping.h>
#include <veskutil/veskutil.h>

#include <QRegularExpression>

namespace kvohost {
namespace {

const char* const kSelections[] = {"selectionNone", "selectionOK",       "selectionClose", "selectionYes",
                                   "selectionNo",   "selectionNotShown", nullptr};

// Numbers 5 to 8 and 11 to 16 are reserved and name no image.
const char* const kIcons[17] = {"",
                                "erroricon",
                                "warningIcon",
                                "informationIcon",
                                "questionIcon",
                                "",
                                "",
                                "",
                                "",
                                "erroricon2",
                                "flat_closebtn",
                                "",
                                "",
                                "",
                                "",
                                "",
                                ""};

bool isPlainName(const QString& name, int maxLength) {
  if (name.isEmpty() || name.size() > maxLength || name == QLatin1String(".") || name == QLatin1String(".."))
    return false;
  for (const QChar c : name)
    if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control ||
        c == QChar(0))
      return false;
  return true;
}

}  // namespace

long selectionFromString(const QString& text) {
  bool ok = false;
  const long number = text.toLong(&ok);
  if (ok) return number;
  for (long code = 0; kSelections[code]; ++code)
    if (text == QLatin1String(kSelections[code])) return code;
  return -1;
}

QString iconNameForIndex(long number) {
  if (number < 0 || number > 16) return QString();
  return QString::fromLatin1(kIcons[number]);
}

QString iconPathForValue(const QString& value) {
  bool ok = false;
  const long number = value.toLong(&ok);
  if (!ok) return {};
  const QString name = iconNameForIndex(number);
  return name.isEmpty() ? QString() : QStringLiteral(":/images/%1.png").arg(name);
}

bool isSafeSettingsName(const QString& name) { return isPlainName(name, 64); }

bool isSafePageName(const QString& name) {
  return isPlainName(name, 128) && !name.startsWith(QLatin1Char('.')) &&
         (name.endsWith(QLatin1String(".html")) || name.endsWith(QLatin1String(".htm")));
}

bool isRelayTarget(const QString& target) {
  const int point = target.indexOf(QLatin1Char('.'));
  if (point <= 0 || point == target.size() - 1) return false;
  return !(target.left(point) == QLatin1String("vesk") &&
           target.mid(point + 1) == QLatin1String("TestInternal"));
}

QString pipePrefixFrom(const char* argument1, const char* processArguments, const QString& defaultPrefix) {
  if (argument1) return QString::fromLocal8Bit(argument1);
  QString prefix;
  if (processArguments) prefix = QString::fromStdString(TStr(processArguments).shift(" ").toUtf8());
  return prefix.isEmpty() ? defaultPrefix : prefix;
}

bool pingShowsReply(const QString& output) {
  return vesk::platform::pingOutputShowsReply(output.toStdString());
}

}  // namespace kvohost
