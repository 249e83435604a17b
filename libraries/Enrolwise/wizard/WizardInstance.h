#pragma once
// The attribute record behind an instance handle, and the copy rule of the
// exported string setters.

#include <QString>

namespace vesk::enrolwise {

struct CWizardInstance {
  QString localeName;
  QString productResourceFile0;
  QString productResourceFile1;
  QString resourceLocation;
  int parentPID = -1;
  QString customUrlIniPath;

  void reset() { *this = CWizardInstance{}; }
  CWizardInstance() : localeName(QStringLiteral("en_US")) {}
};

/// A null `text` leaves `target` alone; otherwise `target` becomes the first
/// `maxLength` characters of the null-terminated text (all of them when
/// `maxLength` is negative or not below its length).
void copyCappedString(const char16_t* text, QString& target, int maxLength);

}  // namespace vesk::enrolwise
