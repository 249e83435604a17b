// Identity and system description read from the real system.
#include <platform/atomic_file.h>
#include <platform/identity.h>
#include <platform/system_info.h>

#include "child.h"

#include <gtest/gtest.h>

#include <cctype>

#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

using namespace vesk::platform;
using vesk::platform::test::Child;

TEST(Identity, LoginAndFullNameComeFromThePasswordDatabase) {
  const struct passwd* entry = ::getpwuid(::getuid());
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(loginName(), entry->pw_name);
  const std::string gecos = entry->pw_gecos ? entry->pw_gecos : "";
  EXPECT_EQ(userFullName(), gecos.substr(0, gecos.find(',')));
}

TEST(Identity, QualifiedUserNameIsDomainOrComputerBackslashLogin) {
  struct utsname names {};
  ASSERT_EQ(::uname(&names), 0);
  const std::string node = names.nodename;
  EXPECT_EQ(computerName(), node.substr(0, node.find('.')));
  EXPECT_FALSE(computerName().empty());
  const std::string domain = domainName();
  EXPECT_EQ(qualifiedUserName(), (domain.empty() ? computerName() : domain) + "\\" + loginName());
}

TEST(Identity, InstallationIdIsTheMachineId) {
  auto machineId = readFile("/etc/machine-id");
  if (!machineId || machineId->size() < 32) GTEST_SKIP() << "this machine has no /etc/machine-id";
  const std::string id = installationId();
  EXPECT_EQ(id, machineId->substr(0, 32));
  for (char c : id) EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(c))) << id;
}

TEST(Identity, VolumeSerialIsStable) { EXPECT_EQ(systemVolumeSerial(), systemVolumeSerial()); }

TEST(Identity, ParentProcessIdOfThisAndOfAChild) {
  EXPECT_EQ(processId(), static_cast<long>(::getpid()));
  EXPECT_EQ(parentProcessId(processId()), static_cast<long>(::getppid()));
  Child child({PLATFORM_PROBE, "lock", "user", "parent-test", "hold"});
  ASSERT_TRUE(child.started());
  EXPECT_EQ(parentProcessId(child.pid()), processId());
  child.kill();
  child.wait();
  EXPECT_EQ(parentProcessId(child.pid()), -1) << "a process that is gone";
  EXPECT_EQ(parentProcessId(0), -1);
  EXPECT_EQ(parentProcessId(-5), -1);
}

TEST(SystemDescription, NamesThisSystemAndItsKernel) {
  const SystemVersion v = systemVersion();
  struct utsname names {};
  ASSERT_EQ(::uname(&names), 0);
  EXPECT_EQ(v.kernel, std::string(names.sysname) + " " + names.release);
  EXPECT_EQ(v.machine, names.machine);
  EXPECT_FALSE(v.productName.empty());
  EXPECT_FALSE(v.prettyName.empty());
  EXPECT_GT(v.major, 0);
  EXPECT_TRUE(v.architectureBits == 64 || v.architectureBits == 32);
  if (auto osRelease = readFile("/etc/os-release")) {
    EXPECT_EQ(v.prettyName, parseOsRelease(*osRelease).prettyName);
  }
}
