// The page data script that carries the run's values to the pages.
#include "wizard/WizardConstants.h"
#include "wizard/WizardData.h"

namespace vesk::enrolwise {

namespace {

// A text value inside one of the script's double-quoted strings, written so
// that the page reads exactly the stored text: the characters that would end
// the string or its line are JavaScript escapes.
QString scriptString(const QString& value) {
  QString out;
  out.reserve(value.size() + 2);
  for (QChar c : value) {
    switch (c.unicode()) {
      case '\\':
        out += QLatin1String("\\\\");
        break;
      case '"':
        out += QLatin1String("\\\"");
        break;
      case '\n':
        out += QLatin1String("\\n");
        break;
      case '\r':
        out += QLatin1String("\\r");
        break;
      case 0x2028:
        out += QLatin1String("\\u2028");
        break;
      case 0x2029:
        out += QLatin1String("\\u2029");
        break;
      default:
        if (c.unicode() < 0x20)
          out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
          out += c;
    }
  }
  return out;
}

QString quotedLine(const QString& name, const QString& value) {
  return QStringLiteral("var %1=\"%2\";\r\n").arg(name, scriptString(value));
}

QString colour(int red, int green, int blue) {
  return QStringLiteral("%1%2%3")
      .arg(red, 2, 16, QLatin1Char('0'))
      .arg(green, 2, 16, QLatin1Char('0'))
      .arg(blue, 2, 16, QLatin1Char('0'))
      .toUpper();
}

}  // namespace

QString CWizardData::writeScriptLines() const {
  QString text;
  text += quotedLine(QStringLiteral("ver"), WizardConstants::ScriptVersion);
  text += quotedLine(QStringLiteral("bkcolor"), colour(255, 255, 255));
  text += quotedLine(QStringLiteral("fontcolor"), colour(0, 0, 0));
  return text;
}

int CWizardData::writePageDataScript() {
  if (mWorkingFolder.isEmpty()) return 1;
  // The reachability test may run a nested event loop; it runs before the
  // file is opened so that nothing else can see a half-written script.
  const bool connected = detectInternetConnection();
  QString text = writeScriptLines();
  text +=
      quotedLine(QStringLiteral("internetconnection"), connected ? QStringLiteral("y") : QStringLiteral("n"));
  text += quotedLine(QStringLiteral("resourceBannerImage"), productResourceValue(0));
  text += quotedLine(QStringLiteral("resourceBandImage"), productResourceValue(1));

  return writeUtf16File(mWorkingFolder + WizardConstants::PageDataScript, text);
}

}  // namespace vesk::enrolwise
