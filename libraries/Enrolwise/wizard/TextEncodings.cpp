// The text encodings used around the pages.
#include "wizard/WizardConstants.h"
#include "wizard/WizardData.h"

namespace vesk::enrolwise {

QString CWizardData::urlEncode(const QString& text) {
  static const QString kept =
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmnopqrstuvwxyz$-_.+!*'(),");
  QString out;
  out.reserve(text.size() * 3);
  for (QChar c : text) {
    if (kept.contains(c))
      out += c;
    else if (c == QLatin1Char('%'))
      out += QLatin1String("%25");
    else if (c.unicode() <= 0xFF)
      out += QStringLiteral("%%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
    else
      out += c;
  }
  return out;
}

QString CWizardData::escapeXml(const QString& text) {
  QString out;
  for (QChar c : text) {
    switch (c.unicode()) {
      case 0:
        return out;
      case 10:
        out += QLatin1String("&#10;");
        break;
      case 13:
        out += QLatin1String("&#13;");
        break;
      case '"':
        out += QLatin1String("&quot;");
        break;
      case '&':
        out += QLatin1String("&amp;");
        break;
      case '\'':
        out += QLatin1String("&apos;");
        break;
      case '<':
        out += QLatin1String("&lt;");
        break;
      case '>':
        out += QLatin1String("&gt;");
        break;
      case '\\':
        out += QLatin1String("&#92;");
        break;
      default:
        out += c;
    }
  }
  return out;
}

QString CWizardData::escapeJavaScript(const QString& text) {
  if (text.isEmpty()) return text;
  QString out = text;
  out.replace(QLatin1Char('\\'), QLatin1String("&#92;"));
  out.replace(QLatin1Char('"'), QLatin1String("&#34;"));
  return out;
}

void CWizardData::stripWhitespace(QString& text) {
  text.remove(QLatin1Char('\n'));
  text.remove(QLatin1Char('\r'));
  text.remove(QLatin1Char(' '));
}

QString CWizardData::codecName() { return WizardConstants::TextCodec; }

void CWizardData::insertAfter(QString& text, const QString& marker, const QString& insertion) {
  const int position = text.indexOf(marker);
  if (position > 0) text.insert(position + marker.size(), insertion);
}

}  // namespace vesk::enrolwise
