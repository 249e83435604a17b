#pragma once
// The icon label of a form.

#include <kvoui/element.h>

#include <QPixmap>
#include <QString>

namespace kvohost {

/// Shows the image at `path` in the label `child`. Without an image the label
/// is hidden, so that the form's text does not stand beside an empty square.
inline void showIcon(KVOUIElement* element, const QString& child, const QString& path) {
  element->setChildProperty(child, "pixmap", QPixmap(path));
  if (path.isEmpty()) element->hideChild(child);
}

}  // namespace kvohost
