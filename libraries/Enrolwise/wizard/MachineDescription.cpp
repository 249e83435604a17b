// The machine description of the wizard data object.
#include "wizard/MachineDescription.h"

#include <cstring>

#include "platform/identity.h"
#include "wizard/WizardConstants.h"
#include "wizard/WizardData.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace vesk::enrolwise {

namespace {

QString processorBrand() {
#if defined(__x86_64__) || defined(__i386__)
  unsigned int regs[4] = {};
  const unsigned int highest = __get_cpuid_max(0x80000000u, nullptr);
  // Three leaves of 16 bytes make 48; the zeroed 49th ends the string even when the processor
  // fills them all.
  char text[49] = {};
  if (highest >= 0x80000004u) {
    for (unsigned int leaf = 0; leaf < 3; ++leaf) {
      __get_cpuid(0x80000002u + leaf, &regs[0], &regs[1], &regs[2], &regs[3]);
      std::memcpy(text + leaf * 16, regs, 16);
    }
  } else if (__get_cpuid(0, &regs[0], &regs[1], &regs[2], &regs[3])) {
    // CPUID leaf 0 spreads the vendor name over EBX, EDX and ECX in that order, hence the indexes
    // 1, 3, 2. In plain register order "GenuineIntel" would read "GenuntelineI".
    std::memcpy(text, &regs[1], 4);
    std::memcpy(text + 4, &regs[3], 4);
    std::memcpy(text + 8, &regs[2], 4);
  }
  return QString::fromLatin1(text).trimmed();
#else
  return QString();
#endif
}

// An empty result, as for 10.0, sends the caller on to the names the system itself reports.
QString windowsName(const platform::SystemVersion& v) {
  if (v.major == 4) return QStringLiteral("Windows NT");
  if (v.major == 5 && v.minor == 0) return QStringLiteral("Windows 2000");
  if (v.major == 5 && v.minor == 1) return QStringLiteral("Windows XP");
  if (v.major == 6 && v.minor == 0) return QStringLiteral("Windows Vista");
  if (v.major == 6 && v.minor == 1) return QStringLiteral("Windows 7");
  return QString();
}

}  // namespace

// The known results begin with a space because they are appended directly to the system name.
QString architectureText(const platform::SystemVersion& version) {
  const std::string& m = version.machine;
  if (m == "x86_64" || m == "amd64") return QStringLiteral(" x64");
  if (m == "i386" || m == "i486" || m == "i586" || m == "i686") return QStringLiteral(" x86");
  if (m == "ia64") return QStringLiteral(" Intel Itanium Processor Family");
  return WizardConstants::Undetermined;
}

QString operatingSystemName(const platform::SystemVersion& version) {
  QString name;
  // rfind with position 0 is a prefix test. A product name starting with "Windows", version 6.1 on
  // x86_64, becomes "Windows 7 x64" plus the edition suffix.
  if (version.productName.rfind("Windows", 0) == 0) name = windowsName(version);
  if (name.isEmpty()) name = QString::fromStdString(version.prettyName);
  if (name.isEmpty()) name = QString::fromStdString(version.productName);
  if (name.isEmpty()) name = WizardConstants::Undetermined;
  const QString architecture = architectureText(version);
  // 32-bit x86 and unknown machines add nothing to the name.
  if (architecture != QLatin1String(" x86") && architecture != WizardConstants::Undetermined)
    name += architecture;
  return name + WizardConstants::EditionSuffix;
}

void CWizardData::getOSDescription() {
  getComputerName();
  const platform::SystemVersion version = platform::systemVersion();
  // Only when product name and kernel are both missing is the system taken as unknown; all three
  // fields are then overwritten, so no older value survives. The computer name was already
  // refreshed by then.
  if (version.productName.empty() && version.kernel.empty()) {
    mOsName = mOsVersion = mProcessorName = WizardConstants::Undetermined;
    return;
  }
  mOsVersion = QStringLiteral("%1.%2.%3").arg(version.major).arg(version.minor).arg(version.build);
  mProcessorName = processorBrand();
  if (mProcessorName.isEmpty()) mProcessorName = WizardConstants::Undetermined;
  mOsName = operatingSystemName(version);
}

void CWizardData::getComputerName() {
  const std::string name = platform::computerName();
  // A failed lookup keeps the name found earlier.
  if (!name.empty()) mComputerName = QString::fromStdString(name);
}

}  // namespace vesk::enrolwise
