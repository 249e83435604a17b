#pragma once
// Steps that the form-showing handlers share.

#include <kvoui/element.h>

#include <QPixmap>
#include <QString>

class KVODictionaryList;
class KVOPipeFacility;
class KVOPipePacket;
class KVOPipeSession;
class KVOQtApplication;
class KVOUIDialog;

namespace kvohost {

/// Wires a new dialog to its facility, pipe session and request
/// (`KVOQtApplication::initUI`). A dialog that cannot be wired is discarded
/// without answering anything, and null is returned.
KVOUIElement* wireDialog(KVOQtApplication* application, KVOUIDialog* dialog, KVOPipeSession* session,
                         KVOPipePacket* request, KVOPipeFacility* facility, KVODictionaryList* list);

/// Shows the image at `path` in the label `child`. Without an image the label
/// is hidden, so that the form's text does not stand beside an empty square.
inline void showIcon(KVOUIElement* element, const QString& child, const QString& path) {
  element->setChildProperty(child, "pixmap", QPixmap(path));
  if (path.isEmpty()) element->hideChild(child);
}

}  // namespace kvohost
