// The shape check against TinyXML: whatever the check lets through, TinyXML
// builds within the limits. Built by scripts/fuzz-xml-shape.
#include <xmlshape/xml_shape.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "../tree_shape.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const vesk::xml::ShapeLimits limits{4096, 4, 16, 3};
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (vesk::xml::checkShape(text, limits) != vesk::xml::ShapeVerdict::Fits || !isWellFormedUtf8(text))
    return 0;
  const TreeShape tree = tinyXmlShape(text);
  if (tree.depth > limits.maxDepth || tree.elements > limits.maxElements ||
      tree.maxAttributes > limits.maxAttributes)
    std::abort();
  return 0;
}
