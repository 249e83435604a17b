// The C host program: no toolkit of its own, two wizards in one process.
#include <gtest/gtest.h>

#include <QDir>

#include "testbench/environment.h"
#include "testbench/process.h"
#include "wizard_fixture.h"

using namespace vesk::testbench;

TEST(ExampleHost, AHostWithoutQtRunsTwoWizardsInOneProcess) {
  const QString resources = wizardtest::writePages(
      QString::fromStdString(TestHome::makeTempDir("pages").string()),
      {{"Welcome.html", wizardtest::page("Welcome",
                                         "<script>window.onload = function () {"
                                         " location.href = 'EWQuit.html' + location.search; };</script>")}});
  const auto needed = runProgram({"readelf", "-d", VESK_WIZARD_EXAMPLE}, Milliseconds(10000));
  ASSERT_EQ(needed.exitCode, 0);
  EXPECT_EQ(needed.out.find("libQt"), std::string::npos) << needed.out;

  qputenv("LSAN_OPTIONS", "suppressions=" VESK_LSAN_SUPPRESSIONS ":fast_unwind_on_malloc=0");
  const auto run = runProgram({VESK_WIZARD_EXAMPLE, "--resources", resources.toStdString(), "--runs", "2"},
                              Milliseconds(60000));
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("run 1: 0\nrun 2: 0\n"), std::string::npos) << run.out << run.err;
  EXPECT_EQ(wizardtest::leftWorkingFolders(), QStringList());
}

// The toolkit ends a process whose display cannot be reached: a host started
// from a terminal or a service, or with a display that is gone, gets a failed
// run and carries on.
TEST(ExampleHost, WithoutAReachableDisplayEachRunFailsAndTheHostCarriesOn) {
  const QString resources =
      wizardtest::writePages(QString::fromStdString(TestHome::makeTempDir("pages").string()),
                             {{"Welcome.html", wizardtest::page("Welcome", "")}});
  qputenv("LSAN_OPTIONS", "suppressions=" VESK_LSAN_SUPPRESSIONS ":fast_unwind_on_malloc=0");
  for (const char* display : {"", ":77"}) {
    std::vector<std::string> argv = {
        "env", "-u", "QT_QPA_PLATFORM", "-u", "WAYLAND_DISPLAY", "-u", "XDG_SESSION_TYPE"};
    if (*display)
      argv.push_back(std::string("DISPLAY=") + display);
    else
      argv.insert(argv.end(), {"-u", "DISPLAY"});
    argv.insert(argv.end(), {VESK_WIZARD_EXAMPLE, "--resources", resources.toStdString(), "--runs", "2"});
    const auto run = runProgram(argv, Milliseconds(60000));
    EXPECT_EQ(run.exitCode, 0) << display << ": " << run.err;
    EXPECT_NE(run.out.find("run 1: 1\nrun 2: 1\n"), std::string::npos)
        << display << ": " << run.out << run.err;
  }
  EXPECT_EQ(wizardtest::leftWorkingFolders(), QStringList());
}
