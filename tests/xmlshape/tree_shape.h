#pragma once
// The shape of the tree TinyXML really builds from a text: what the shape
// check must never count lower than.

#include <tinyxml.h>

#include <string>
#include <utility>
#include <vector>

struct TreeShape {
  int depth = 0;
  int elements = 0;
  int maxAttributes = 0;
};

/// Whether `text` is well-formed UTF-8. TinyXML steps over a multi-byte
/// character by its lead byte alone, so in an ill-formed text it can swallow
/// the "<" of an end tag; the usage library repairs a text before TinyXML sees
/// it, and the shape check measures the repaired text.
inline bool isWellFormedUtf8(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const int trail = lead < 0x80                   ? 0
                      : lead >= 0xC2 && lead < 0xE0 ? 1
                      : lead >= 0xE0 && lead < 0xF0 ? 2
                      : lead >= 0xF0 && lead < 0xF5 ? 3
                                                    : -1;
    if (trail < 0 || i + trail >= text.size()) return false;
    for (int k = 1; k <= trail; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += trail + 1;
  }
  return true;
}

/// Parses `text` with TinyXML and walks the result without recursion. Call it
/// only on a text the check let through: a deep one would overflow the stack.
inline TreeShape tinyXmlShape(const std::string& text) {
  TiXmlDocument document;
  document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
  TreeShape shape;
  std::vector<std::pair<const TiXmlNode*, int>> pending;
  for (const TiXmlNode* child = document.FirstChild(); child; child = child->NextSibling())
    pending.emplace_back(child, 1);
  while (!pending.empty()) {
    const auto [node, level] = pending.back();
    pending.pop_back();
    if (const TiXmlElement* element = node->ToElement()) {
      ++shape.elements;
      if (level > shape.depth) shape.depth = level;
      int attributes = 0;
      for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) ++attributes;
      if (attributes > shape.maxAttributes) shape.maxAttributes = attributes;
    }
    for (const TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling())
      pending.emplace_back(child, level + 1);
  }
  return shape;
}
