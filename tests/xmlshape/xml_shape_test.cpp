/*
 * Runs texts through checkShape and compares the verdict, then has TinyXML build the ones that fit
 * and holds the resulting tree against the same limits. Handwritten cases fix the verdict for each
 * text, while the fuzz corpus has no expected verdicts and is held only to the limits. The tests
 * share kLimits, directly or as a changed copy, and the table's texts are sized to it.
 */
#include <xmlshape/xml_shape.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tree_shape.h"

using vesk::xml::checkShape;
using vesk::xml::ShapeLimits;
using vesk::xml::ShapeVerdict;

namespace {

// At most 4096 bytes, 4 levels, 16 elements and 3 attributes on one element. The fuzzer uses the
// same four numbers, so its corpus is judged here as it was there. Changing one moves the edge
// that the "at the limit" and "past the limit" cases stand on.
const ShapeLimits kLimits{4096, 4, 16, 3};

std::string repeat(const std::string& part, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += part;
  return out;
}

// nested(2) gives "<a><a></a></a>": as many levels as elements, so nested(5) breaks the depth
// limit while staying well below 16 elements.
std::string nested(int levels) { return repeat("<a>", levels) + repeat("</a>", levels); }

// The text is a std::string, not a C string, so that a case can hold a NUL byte.
struct Case {
  const char* name;
  std::string text;
  ShapeVerdict verdict;
};

}  // namespace

TEST(XmlShape, MeasuresWhatAParserWouldBuild) {
  // Cases sit on both sides of a limit: "<r>" with 15 children makes 16 elements and fits, one
  // child more makes 17. Four "<a x='</a>'>" inside "<r>" reach level 5; if the quoted end tags
  // closed anything, the depth would stay at 2.
  const Case cases[] = {
      {"empty", "", ShapeVerdict::Fits},
      {"reply", "<?xml version=\"1.0\"?><r a=\"1\" b='2'><s>t</s><u/></r>", ShapeVerdict::Fits},
      {"depth at the limit", nested(4), ShapeVerdict::Fits},
      {"one level more", nested(5), ShapeVerdict::TooDeep},
      {"siblings do not add depth", "<r>" + repeat("<a/>", 15) + "</r>", ShapeVerdict::Fits},
      {"elements past the limit", "<r>" + repeat("<a/>", 16) + "</r>", ShapeVerdict::TooManyElements},
      {"attributes at the limit", "<r a='1' b='2' c='3'/>", ShapeVerdict::Fits},
      {"attributes past the limit", "<r a='1' b='2' c='3' d='4'/>", ShapeVerdict::TooManyAttributes},
      {"equals signs in values are no attributes", "<r a='=' b=\"==\" c='x=y'/>", ShapeVerdict::Fits},
      {"markup inside a value counts for nothing", "<r a='<b><b><b><b><b>'/>", ShapeVerdict::Fits},
      {"markup inside a comment counts for nothing", "<r><!--" + nested(9) + "--></r>", ShapeVerdict::Fits},
      {"markup inside CDATA counts for nothing", "<r><![CDATA[" + repeat("<a>", 9) + "]]></r>",
       ShapeVerdict::Fits},
      {"a comment does not end at its own opening", "<r><!-->" + repeat("<a>", 9) + "--></r>",
       ShapeVerdict::Fits},
      {"instructions", "<?xml version=\"1.0\" encoding='UTF-8'?><?pi x?><r/>", ShapeVerdict::Fits},
      // Parsers that end an instruction at its first ">", or at the first one
      // outside quotes, would read on where the others do not.
      {"an instruction holding >", "<?pi a>b?><r/>", ShapeVerdict::Malformed},
      {"an instruction whose end is quoted", "<?xml version=\"1?>\"?><r/>", ShapeVerdict::Malformed},
      {"a < that starts no name", "<r>< a></r>", ShapeVerdict::Malformed},
      {"a digit after <", "<r><0 x=\"></r>", ShapeVerdict::Malformed},
      {"a colon after <", "<:a/>", ShapeVerdict::Malformed},
      {"a reply cut after <", "<r><", ShapeVerdict::Fits},
      {"an end tag in a value closes nothing", "<r>" + repeat("<a x='</a>'>", 4) + "</r>",
       ShapeVerdict::TooDeep},
      {"a self-closing mark in a value closes nothing", repeat("<a x='/'>", 5), ShapeVerdict::TooDeep},
      {"a stray end tag does not buy depth", "</a></a></a>" + nested(5), ShapeVerdict::TooDeep},
      {"too large", std::string(4097, ' '), ShapeVerdict::TooLarge},
      {"NUL", std::string("<r>\0</r>", 8), ShapeVerdict::ForbiddenCharacter},
      {"control character", "<r>\x01</r>", ShapeVerdict::ForbiddenCharacter},
      {"control character in a value", "<r a='\x1b'/>", ShapeVerdict::ForbiddenCharacter},
      {"tab, line feed and carriage return", "<r>\t\n\r</r>", ShapeVerdict::Fits},
      {"document type", "<!DOCTYPE r [<!ENTITY e 'x'>]><r>&e;</r>", ShapeVerdict::Malformed},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(checkShape(c.text, kLimits), c.verdict) << c.name;
    if (c.verdict == ShapeVerdict::Fits) {
      const TreeShape tree = tinyXmlShape(c.text);
      // At most, not equal: the check may count higher than TinyXML, but never lower.
      EXPECT_LE(tree.depth, kLimits.maxDepth) << c.name;
      EXPECT_LE(tree.elements, kLimits.maxElements) << c.name;
      EXPECT_LE(tree.maxAttributes, kLimits.maxAttributes) << c.name;
    }
  }
}

TEST(XmlShape, ControlCharactersPassWhenTheReaderRepairsThemItself) {
  ShapeLimits limits = kLimits;
  limits.refuseControlCharacters = false;
  // The length 9 is spelled out because a plain C string would end at the NUL.
  EXPECT_EQ(checkShape(std::string("<r>\0\x01</r>", 9), limits), ShapeVerdict::Fits);
}

// Every input the fuzzer kept: what the check lets through, TinyXML builds
// within the limits.
TEST(XmlShape, NoInputOfTheFuzzCorpusGetsPastTheLimits) {
  int inputs = 0;
  for (const auto& item : std::filesystem::directory_iterator(XML_SHAPE_CORPUS)) {
    std::ifstream in(item.path(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Counted before the skip below, so this is the number of files read, not of trees built.
    ++inputs;
    if (checkShape(text, kLimits) != ShapeVerdict::Fits || !isWellFormedUtf8(text)) continue;
    const TreeShape tree = tinyXmlShape(text);
    EXPECT_LE(tree.depth, kLimits.maxDepth) << item.path();
    EXPECT_LE(tree.elements, kLimits.maxElements) << item.path();
    EXPECT_LE(tree.maxAttributes, kLimits.maxAttributes) << item.path();
  }
  // Without this, an empty corpus directory would let the test pass with nothing checked.
  EXPECT_GT(inputs, 0);
}
