/*
 * Runs the folder and file services against real environment variables and real files in a
 * temporary folder, and checks the results through file modes and contents. Environment and umask
 * belong to the whole process, so the tests put both back: ScopedEnv does it at the end of its
 * scope, the umask is reset by hand. The later tests set up links, second names, a fifo and
 * group-writable files that the opening functions have to refuse without changing them.
 */
#include <platform/file_facts.h>
#include <platform/folders.h>

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace vesk::platform;
using vesk::platform::test::TempFolder;

namespace {

/// Sets an environment variable for one scope.
class ScopedEnv {
 public:
  // Keeps the name as a pointer, so it must outlive the object, as a string literal does. The old
  // value is copied, since setenv may invalidate what getenv returned. A null value removes the
  // variable.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old, hadOld_ = true;
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  ~ScopedEnv() { hadOld_ ? ::setenv(name_, old_.c_str(), 1) : ::unsetenv(name_); }

 private:
  const char* name_;
  std::string old_;
  // Tells a variable that was set but empty from one that was not set, which must be removed again
  // at the end.
  bool hadOld_ = false;
};

// Uses lstat, so a link reports its own mode and not its target's. The mask drops the file type
// bits: 0100644 becomes 0644. If the call fails, the zeroed structure gives 0.
mode_t modeOf(const fs::path& path) {
  struct stat st {};
  ::lstat(path.c_str(), &st);
  return st.st_mode & 07777;
}

}  // namespace

// A relative XDG_DATA_HOME is ignored, as if it were not set. The inner blocks end each setting
// before the next one starts, while HOME stays in force throughout.
TEST(Folders, UserDataFollowsXdgDataHomeElseHome) {
  ScopedEnv home("HOME", "/home/alice");
  {
    ScopedEnv data("XDG_DATA_HOME", "/data/alice");
    EXPECT_EQ(userDataFolder(), "/data/alice");
  }
  {
    ScopedEnv data("XDG_DATA_HOME", "relative/ignored");
    EXPECT_EQ(userDataFolder(), "/home/alice/.local/share");
  }
  ScopedEnv data("XDG_DATA_HOME", nullptr);
  EXPECT_EQ(userDataFolder(), "/home/alice/.local/share");
}

TEST(Folders, CommonDataFollowsTheDeploymentSetting) {
  {
    ScopedEnv common("VESK_COMMON_DATA_DIR", nullptr);
    EXPECT_EQ(commonDataFolder(), "/var/lib");
  }
  ScopedEnv common("VESK_COMMON_DATA_DIR", "/srv/vesk");
  EXPECT_EQ(commonDataFolder(), "/srv/vesk");
}

TEST(Folders, TemporaryFollowsTmpdir) {
  {
    ScopedEnv tmp("TMPDIR", "/var/tmp");
    EXPECT_EQ(temporaryFolder(), "/var/tmp");
  }
  ScopedEnv tmp("TMPDIR", nullptr);
  EXPECT_EQ(temporaryFolder(), "/tmp");
}

TEST(Folders, ProgramDataIsFoundFromTheRunningModule) {
  // The tests link the platform statically: the module is the test program in <build>/bin.
  const fs::path data = programDataFolder();
  EXPECT_EQ(data.filename(), "vesk");
  // The configured data folder may have several parts, so just its last one is compared.
  EXPECT_EQ(data.parent_path().filename(), fs::path(VESK_INSTALL_DATADIR).filename());
}

TEST(PrivateFolder, IsNewAndOnlyTheUsersAndRefusesWhatExists) {
  TempFolder tmp;
  ASSERT_FALSE(tmp.path().empty());
  // With an empty mask the system takes no permission bits away, so the 0700 seen below can come
  // only from the function itself.
  const mode_t oldMask = ::umask(0);
  const fs::path made = tmp.path() / "private";
  EXPECT_TRUE(createPrivateFolder(made));
  ::umask(oldMask);
  EXPECT_EQ(modeOf(made), 0700u);
  EXPECT_FALSE(createPrivateFolder(made)) << "an existing folder";

  // The target does not exist, so an existence check that follows links would find the name free.
  // The call has to fail and must not create the target either.
  fs::create_symlink(tmp.path() / "elsewhere", tmp.path() / "link");
  EXPECT_FALSE(createPrivateFolder(tmp.path() / "link")) << "a dangling link";
  EXPECT_FALSE(fs::exists(tmp.path() / "elsewhere"));
  // Missing parents are not created here, unlike in createFolderTree.
  EXPECT_FALSE(createPrivateFolder(tmp.path() / "missing" / "child"));
}

TEST(PrivateFolder, UniqueFoldersNeverRepeat) {
  TempFolder tmp;
  std::set<fs::path> made;
  for (int i = 0; i < 50; ++i) {
    const fs::path folder = createUniquePrivateFolder(tmp.path(), "run-");
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.parent_path(), tmp.path());
    EXPECT_EQ(folder.filename().string().rfind("run-", 0), 0u);
    EXPECT_EQ(modeOf(folder), 0700u);
    // A repeated path would leave the set smaller than 50.
    made.insert(folder);
  }
  EXPECT_EQ(made.size(), 50u);
  EXPECT_TRUE(createUniquePrivateFolder(tmp.path() / "missing").empty());
}

TEST(FolderTree, CreatesMissingParentsAndRefusesAFile) {
  TempFolder tmp;
  EXPECT_TRUE(createFolderTree(tmp.path() / "a" / "b" / "c"));
  EXPECT_TRUE(fs::is_directory(tmp.path() / "a" / "b" / "c"));
  // An existing folder counts as success, whereas createPrivateFolder refuses one. A file in the
  // folder's place and an empty path both fail.
  EXPECT_TRUE(createFolderTree(tmp.path() / "a"));
  std::ofstream(tmp.path() / "file") << "x";
  EXPECT_FALSE(createFolderTree(tmp.path() / "file"));
  EXPECT_FALSE(createFolderTree(""));
}

// The modes are set with chmod after writing, because the umask would otherwise have a say in
// them. 0664 lets the group write and 0646 everybody else, and either is enough to lose trust. The
// link is refused although it leads to the trusted file.
TEST(FileTrust, OnlyTheUsersOwnUnsharedRegularFilesAreTrusted) {
  TempFolder tmp;
  const fs::path own = tmp.path() / "own";
  std::ofstream(own) << "x";
  ::chmod(own.c_str(), 0644);
  const fs::path shared = tmp.path() / "shared";
  std::ofstream(shared) << "x";
  ::chmod(shared.c_str(), 0664);
  const fs::path open = tmp.path() / "open";
  std::ofstream(open) << "x";
  ::chmod(open.c_str(), 0646);
  fs::create_symlink(own, tmp.path() / "link");
  struct Case {
    fs::path path;
    FileTrust trust;
  } cases[] = {
      {own, FileTrust::Trusted},           {shared, FileTrust::WritableByOthers},
      {open, FileTrust::WritableByOthers}, {tmp.path() / "link", FileTrust::SymbolicLink},
      {tmp.path(), FileTrust::NotRegular}, {tmp.path() / "missing", FileTrust::Missing},
  };
  for (const Case& c : cases) EXPECT_EQ(checkFileTrust(c.path), c.trust) << c.path;
}

TEST(OwnFile, IsMadeWithItsModeWhateverTheUmaskAndOpensOnlyTrustedFiles) {
  TempFolder tmp;
  // Under this mask a file created with the usual 0666 would come out as 0664, writable by the
  // group. The requested 0644 has to arrive unchanged.
  const mode_t oldMask = ::umask(0002);
  const fs::path made = tmp.path() / "made";
  // The descriptor is checked only after the umask is restored, since a failing ASSERT leaves the
  // test at once.
  int fd = openOwnFile(made, OwnFileAccess::ReadWrite, 0644);
  ::umask(oldMask);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::write(fd, "abc", 3), 3);
  closeOwnFile(fd);
  EXPECT_EQ(modeOf(made), 0644u);

  // Append mode puts each write at the end of the file, so the seek to 0 has no effect and "d"
  // lands after "abc".
  fd = openOwnFile(made, OwnFileAccess::Append);
  ASSERT_GE(fd, 0);
  ::lseek(fd, 0, SEEK_SET);
  EXPECT_EQ(::write(fd, "d", 1), 1) << "appended, not written over";
  closeOwnFile(fd);
  std::ifstream in(made);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "abcd");
  EXPECT_EQ(modeOf(made), 0644u) << "an existing file keeps its mode";

  const fs::path victim = tmp.path() / "victim";
  std::ofstream(victim) << "v";
  fs::create_symlink(victim, tmp.path() / "link");
  const fs::path shared = tmp.path() / "shared";
  std::ofstream(shared) << "x";
  ::chmod(shared.c_str(), 0664);
  ::mkfifo((tmp.path() / "fifo").c_str(), 0600);
  // A second name planted for the file would see it appended to and cut to length.
  fs::create_hard_link(victim, tmp.path() / "hard");
  // The victim is in the list under its own name too: since the hard link was made it has two
  // names, and that alone gets it refused. For the fifo the call must return, where a blocking
  // open for writing would wait for a reader.
  for (const fs::path& refused :
       {tmp.path() / "link", shared, tmp.path() / "fifo", tmp.path(), tmp.path() / "hard", victim}) {
    fd = openOwnFile(refused, OwnFileAccess::Append);
    EXPECT_EQ(fd, -1) << refused;
    closeOwnFile(fd);
  }
  std::ifstream victimIn(victim);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(victimIn), {}), "v");
}

TEST(PlainFileWriting, CreatingAndAppendingTouchNoFileThatALinkOrASecondNameLeadsTo) {
  TempFolder tmp;
  const fs::path victim = tmp.path() / "victim";
  std::ofstream(victim) << "v";
  fs::create_symlink(victim, tmp.path() / "link");
  fs::create_hard_link(victim, tmp.path() / "hard");
  const fs::path shared = tmp.path() / "shared";
  std::ofstream(shared) << "x";
  ::chmod(shared.c_str(), 0664);
  ::mkfifo((tmp.path() / "fifo").c_str(), 0600);
  for (const fs::path& refused :
       {tmp.path() / "link", tmp.path() / "hard", shared, tmp.path() / "fifo", tmp.path()}) {
    std::FILE* created = createForWriting(refused.c_str());
    EXPECT_EQ(created, nullptr) << refused;
    if (created) std::fclose(created);
    std::FILE* appended = openForAppending(refused.c_str());
    EXPECT_EQ(appended, nullptr) << refused;
    if (appended) std::fclose(appended);
  }
  auto contents = [](const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  // The old contents prove that refusal comes before any truncation: a file emptied first and
  // rejected afterwards would read as "".
  EXPECT_EQ(contents(victim), "v");
  EXPECT_EQ(contents(shared), "x");

  const fs::path own = tmp.path() / "own";
  // The second text is shorter on purpose. Without truncation the file would hold "cirst" after
  // this loop.
  for (const char* text : {"first", "c"}) {
    std::FILE* file = createForWriting(own.c_str());
    ASSERT_NE(file, nullptr);
    std::fputs(text, file);
    std::fclose(file);
  }
  std::FILE* file = openForAppending(own.c_str());
  ASSERT_NE(file, nullptr);
  std::fputs("d", file);
  std::fclose(file);
  EXPECT_EQ(contents(own), "cd") << "emptied when made again, then appended to";
  // No mode is passed to createForWriting; the file it makes is for its owner alone.
  EXPECT_EQ(modeOf(own), 0600u);
}
