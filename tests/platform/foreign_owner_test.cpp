#include <platform/folders.h>

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace vesk::platform;
using vesk::platform::test::TempFolder;

namespace {

// Handing a file to another user needs root outside a user namespace, so this
// runs with the machine's own users.
TEST(FileTrust, AnotherUsersFileIsNotTrusted) {
  TempFolder tmp;
  const fs::path foreign = tmp.path() / "foreign";
  std::ofstream(foreign) << "x";
  if (::chown(foreign.c_str(), 65534, 65534) != 0) {
    if (std::getenv("CI")) FAIL() << "cannot give a file to another user: CI must run as root";
    GTEST_SKIP() << "cannot give a file to another user without root";
  }
  EXPECT_EQ(checkFileTrust(foreign), FileTrust::ForeignOwner);
}

}  // namespace
