#pragma once
// Outside XML read into a document only when its shape is one the document
// parser reads in bounded time, memory and stack.

#include <xmlshape/xml_shape.h>

#include <QByteArray>
#include <QDomDocument>

namespace vesk::enrolwise {

/// Parses `bytes` into `document` when they fit `limits` (see
/// vesk::xml::checkShape). A text in UTF-16 or UTF-32 with its byte-order mark
/// is measured in its UTF-8 form. Returns the shape's verdict, Fits also when
/// the parser then refuses the text; `parsed` tells whether it read it.
xml::ShapeVerdict parseBoundedXml(const QByteArray& bytes, const xml::ShapeLimits& limits,
                                  QDomDocument& document, bool& parsed);

}  // namespace vesk::enrolwise
