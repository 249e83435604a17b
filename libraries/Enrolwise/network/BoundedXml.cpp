#include "network/BoundedXml.h"

#include <QTextCodec>

#include <string_view>

namespace vesk::enrolwise {

xml::ShapeVerdict parseBoundedXml(const QByteArray& bytes, const xml::ShapeLimits& limits,
                                  QDomDocument& document, bool& parsed) {
  parsed = false;
  // The size comes first: a text far too long is not decoded at all.
  if (static_cast<std::size_t>(bytes.size()) > limits.maxBytes) return xml::ShapeVerdict::TooLarge;
  const QTextCodec* wide = QTextCodec::codecForUtfText(bytes, nullptr);
  if (wide && wide->mibEnum() != 106) {  // 106: UTF-8, which is measured as it is
    const QString text = wide->toUnicode(bytes);
    const QByteArray utf8 = text.toUtf8();
    const xml::ShapeVerdict verdict =
        xml::checkShape(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())), limits);
    if (verdict == xml::ShapeVerdict::Fits) parsed = document.setContent(text);
    return verdict;
  }
  const xml::ShapeVerdict verdict =
      xml::checkShape(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), limits);
  if (verdict == xml::ShapeVerdict::Fits) parsed = document.setContent(bytes);
  return verdict;
}

}  // namespace vesk::enrolwise
