// The exported instance interface.
#include <gtest/gtest.h>

#include "qt_print.h"

#include <Enrolwise/Enrolwise.h>

#include <QDir>
#include <QFile>
#include <memory>

#include "testbench/environment.h"
#include "wizard/WizardInstance.h"

using vesk::enrolwise::copyCappedString;
using vesk::enrolwise::CWizardInstance;

namespace {

// Drives the exported C interface through its opaque handle and reads the effects from the
// CWizardInstance record behind it. The setters take NUL-terminated UTF-16, which this helper
// supplies from Qt texts. Handle ties an instance to a scope, so a test creates it, calls setters
// and looks at the record before the release.
std::u16string u(const QString& text) { return text.toStdU16String(); }

// Owns one instance. A copy would release the same pointer a second time, so keep it in one place.
// record() dereferences h and needs a successful creation.
struct Handle {
  void* h = EWCreateInstance();
  ~Handle() { EWReleaseInstance(h); }
  CWizardInstance& record() const { return *static_cast<CWizardInstance*>(h); }
};

}  // namespace

TEST(CopyCappedString, CutsAtTheMaximumOrKeepsTheWholeText) {
  // -1 lifts the limit, while 0 is a real limit and leaves an empty text. A maximum of 8 or 100
  // keeps all eight characters.
  struct Case {
    int max;
    const char* result;
  } cases[] = {{3, "abc"}, {-1, "abcdefgh"}, {8, "abcdefgh"}, {100, "abcdefgh"}, {0, ""}};
  for (const auto& c : cases) {
    QString target = QStringLiteral("old");
    copyCappedString(u"abcdefgh", target, c.max);
    EXPECT_EQ(target, QString::fromLatin1(c.result)) << c.max;
  }
  // A null source leaves the old text in place, unlike a maximum of 0, which clears it.
  QString kept = QStringLiteral("old");
  copyCappedString(nullptr, kept, 3);
  EXPECT_EQ(kept, QStringLiteral("old"));
}

TEST(Instance, StartsResetAndTakesItsAttributes) {
  Handle handle;
  ASSERT_NE(handle.h, nullptr);
  EXPECT_EQ(handle.record().localeName, QStringLiteral("en_US"));
  EXPECT_EQ(handle.record().parentPID, -1);
  EXPECT_TRUE(handle.record().resourceLocation.isEmpty());

  EWSetResourceLocation(handle.h, u"/pages/de-DE", -1);
  EWSetLocale(handle.h, u"de_DE", 5);
  EWSetParentPID(handle.h, 4711);
  // Seven characters of "/custom/folder" are "/custom".
  EWSetCustomURLIniPath(handle.h, u"/custom/folder", 7);
  EXPECT_EQ(handle.record().resourceLocation, QStringLiteral("/pages/de-DE"));
  EXPECT_EQ(handle.record().localeName, QStringLiteral("de_DE"));
  EXPECT_EQ(handle.record().parentPID, 4711);
  EXPECT_EQ(handle.record().customUrlIniPath, QStringLiteral("/custom"));

  EWResetAttributes(handle.h);
  EXPECT_EQ(handle.record().localeName, QStringLiteral("en_US"));
  EXPECT_EQ(handle.record().parentPID, -1);
  EXPECT_TRUE(handle.record().customUrlIniPath.isEmpty());
}

TEST(Instance, ProductResourceFilesMustExist) {
  const QString folder = QString::fromStdString(vesk::testbench::TestHome::tmpDir().string());
  const QString file = folder + QStringLiteral("/banner.png");
  // The temporary QFile creates an empty file and closes it at the end of the statement; existence
  // is what counts here, not content.
  QFile(file).open(QIODevice::WriteOnly);
  Handle handle;
  // The pointer from c_str() is valid only until this statement ends.
  EWSetProductResourceValue(handle.h, 0, u(file).c_str());
  EXPECT_EQ(handle.record().productResourceFile0, file);
  // A refused path keeps the earlier value instead of clearing it.
  EWSetProductResourceValue(handle.h, 0, u(folder + QStringLiteral("/missing.png")).c_str());
  EXPECT_EQ(handle.record().productResourceFile0, file);
  EWSetProductResourceValue(handle.h, 0, u(folder).c_str());
  EXPECT_EQ(handle.record().productResourceFile0, file) << "a folder is no resource file";
  EWSetProductResourceValue(handle.h, 2, u(file).c_str());
  EXPECT_TRUE(handle.record().productResourceFile1.isEmpty());
  // A longer path is cut to 255 characters before the existence test.
  const QString exact = folder + QLatin1Char('/') + QString(255 - folder.size() - 1, QLatin1Char('n'));
  // The run of n fills the path to exactly 255 characters, so only the cut form of the name passed
  // below exists on disk.
  QFile(exact).open(QIODevice::WriteOnly);
  EWSetProductResourceValue(handle.h, 1, u(exact + QStringLiteral("tail")).c_str());
  EXPECT_EQ(handle.record().productResourceFile1, exact);
}

TEST(Instance, NullHandlesAreIgnored) {
  EWReleaseInstance(nullptr);
  EWResetAttributes(nullptr);
  EWSetResourceLocation(nullptr, u"x", 1);
  EWSetProductResourceValue(nullptr, 0, u"x");
  EWSetParentPID(nullptr, 1);
  EWSetCustomURLIniPath(nullptr, u"x", 1);
  EWSetLocale(nullptr, u"x", 1);
  // Only the run reports the null handle, with -1; the calls above just have to return.
  EXPECT_EQ(EWRunWizard(nullptr, u"Start.html"), -1);
}
