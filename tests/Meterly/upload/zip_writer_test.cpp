// The ZIP writer against two independent readers: `unzip -t` and Python's zipfile.
#include <gtest/gtest.h>
#include <testbench/testbench.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <thread>

#include "UTUtf8.h"
#include "zip_archive_writer.h"

namespace fs = std::filesystem;
using namespace vesk::testbench;

using namespace meterly;

namespace {

using Fields = std::map<std::string, std::string>;

struct Inspection {
  std::string bad;
  std::vector<Fields> entries;
  std::vector<std::string> data;  // each entry's bytes as Python extracted them
};

Inspection inspect(const fs::path& archive) {
  fs::path out = TestHome::makeTempDir("extract");
  ProgramResult run = runProgram({"/usr/bin/python3", ZIP_INSPECT, archive.string(), out.string()});
  EXPECT_TRUE(run.succeeded()) << run.err;
  Inspection result;
  std::istringstream lines(run.out);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("bad=", 0) == 0) {
      result.bad = line.substr(4);
      continue;
    }
    Fields fields;
    std::istringstream pairs(line);
    std::string pair;
    while (std::getline(pairs, pair, '\t')) {
      auto eq = pair.find('=');
      fields[pair.substr(0, eq)] = pair.substr(eq + 1);
    }
    result.data.push_back(readFile(out / std::to_string(result.entries.size())));
    result.entries.push_back(fields);
  }
  return result;
}

bool unzipTestPasses(const fs::path& archive, std::string* output = nullptr) {
  ProgramResult run = runProgram({"unzip", "-t", archive.string()});
  if (output) *output = run.out + run.err;
  return run.succeeded();
}

std::u16string u16(const std::string& text) { return FromUtf8Lenient(text); }

/// Bytes that compress but are not trivial, over several 16 KiB pieces.
std::string sampleText(std::size_t size) {
  std::string text;
  unsigned seed = 7;
  while (text.size() < size) {
    seed = seed * 1103515245u + 12345u;
    text += "<Run start=\"" + std::to_string(seed % 100000) + "\" product=\"Vesk\"/>\n";
  }
  text.resize(size);
  return text;
}

/// A stream that cannot be positioned: the writing end of a FIFO whose reader
/// collects everything into `received`.
class FifoStream {
 public:
  FifoStream() {
    path_ = TestHome::makeTempDir("fifo") / "pipe";
    EXPECT_TRUE(runProgram({"mkfifo", path_.string()}).succeeded());
    reader_ = std::thread([this] {
      std::FILE* in = std::fopen(path_.c_str(), "rb");
      char piece[4096];
      std::size_t n;
      while (in && (n = std::fread(piece, 1, sizeof piece, in)) > 0) received_.append(piece, n);
      if (in) std::fclose(in);
    });
    file_ = std::fopen(path_.c_str(), "wb");
  }
  std::FILE* file() const { return file_; }
  /// Closes the writing end and returns all the reader received.
  std::string finish() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    reader_.join();
    return received_;
  }
  ~FifoStream() {
    if (reader_.joinable()) finish();
  }

 private:
  fs::path path_;
  std::FILE* file_ = nullptr;
  std::thread reader_;
  std::string received_;
};

/// A source that cannot be positioned: the reading end of a FIFO that a thread fills with `bytes`.
class FifoSource {
 public:
  explicit FifoSource(std::string bytes) : bytes_(std::move(bytes)) {
    path_ = TestHome::makeTempDir("fifo") / "pipe";
    EXPECT_TRUE(runProgram({"mkfifo", path_.string()}).succeeded());
    writer_ = std::thread([this] {
      std::FILE* out = std::fopen(path_.c_str(), "wb");
      if (!out) return;
      std::fwrite(bytes_.data(), 1, bytes_.size(), out);
      std::fclose(out);
    });
    file_ = std::fopen(path_.c_str(), "rb");
  }
  ~FifoSource() {
    if (file_) std::fclose(file_);
    writer_.join();
  }
  std::FILE* file() const { return file_; }

 private:
  std::string bytes_;
  fs::path path_;
  std::FILE* file_ = nullptr;
  std::thread writer_;
};

enum class Output { File, Memory, PositionedHandle, UnpositionedHandle };

const char* outputName(Output output) {
  switch (output) {
    case Output::File:
      return "file";
    case Output::Memory:
      return "memory";
    case Output::PositionedHandle:
      return "positioned handle";
    case Output::UnpositionedHandle:
      return "unpositioned handle";
  }
  return "";
}

}  // namespace

class ZipOutputs : public ::testing::TestWithParam<Output> {};

// Every kind of output, with every kind of source, gives an archive that both
// readers accept and whose entries hold the bytes that went in.
TEST_P(ZipOutputs, ArchiveOfEverySourcePassesIndependentReaders) {
  const Output output = GetParam();
  fs::path folder = TestHome::makeTempDir("zip");
  const std::string big = sampleText(200000);
  const std::string small = "small transcript\r\n";
  writeFile(folder / "transcript.utt", big);
  writeFile(folder / "already.gz", small);
  writeFile(folder / "handle.src", big);

  fs::path archive = folder / "out.zip";
  std::FILE* handleOut = nullptr;
  std::unique_ptr<FifoStream> fifo;
  std::vector<unsigned char> block(600000);
  ZipWriterHandle* zip = nullptr;
  const std::string prefix = "PREFIX-BYTES";
  switch (output) {
    case Output::File:
      zip = ZipArchiveWriter::CreateOnFile(u16(archive.string()), 6);
      break;
    case Output::Memory:
      zip = ZipArchiveWriter::CreateOnMemory(block.data(), block.size(), 6);
      break;
    case Output::PositionedHandle:
      // The archive starts after bytes that are not its own; offsets count from the stream's start.
      handleOut = std::fopen(archive.c_str(), "wb");
      std::fwrite(prefix.data(), 1, prefix.size(), handleOut);
      zip = ZipArchiveWriter::CreateOnHandle(handleOut, 6);
      break;
    case Output::UnpositionedHandle:
      fifo = std::make_unique<FifoStream>();
      zip = ZipArchiveWriter::CreateOnHandle(fifo->file(), 6);
      break;
  }
  ASSERT_NE(zip, nullptr) << outputName(output);

  EXPECT_EQ(
      ZipArchiveWriter::AddFile(zip, u"logs\\transcript.utt", u16((folder / "transcript.utt").string())),
      ZipOk);
  EXPECT_EQ(ZipArchiveWriter::AddFile(zip, u"already.gz", u16((folder / "already.gz").string())), ZipOk);
  EXPECT_EQ(ZipArchiveWriter::AddMemory(zip, u"memory.txt", big.data(), big.size()), ZipOk);
  EXPECT_EQ(ZipArchiveWriter::AddFolder(zip, u"folder"), ZipOk);
  std::FILE* positioned = std::fopen((folder / "handle.src").c_str(), "rb");
  std::fseek(positioned, 1000, SEEK_SET);  // the writer rewinds it
  EXPECT_EQ(ZipArchiveWriter::AddHandle(zip, u"positioned.bin", positioned, 0), ZipOk);
  std::fclose(positioned);
  {
    FifoSource source(big);  // cannot be positioned, size unknown
    EXPECT_EQ(ZipArchiveWriter::AddHandle(zip, u"pipe.txt", source.file(), 0), ZipOk);
  }
  std::uint32_t length = 0;
  void* memory = nullptr;
  if (output == Output::Memory) {
    ASSERT_EQ(ZipArchiveWriter::GetMemory(zip, &memory, &length), ZipOk);
    EXPECT_EQ(memory, block.data());
    EXPECT_EQ(ZipArchiveWriter::AddMemory(zip, u"late", "x", 1), ZipEnded);
  }
  ASSERT_EQ(ZipArchiveWriter::Close(zip), ZipOk);

  if (output == Output::Memory)
    writeFile(archive, std::string(reinterpret_cast<char*>(block.data()), length));
  if (output == Output::PositionedHandle) {
    std::fclose(handleOut);
    std::string bytes = readFile(archive);
    ASSERT_EQ(bytes.substr(0, prefix.size()), prefix);
  }
  if (output == Output::UnpositionedHandle) writeFile(archive, fifo->finish());

  std::string unzipOutput;
  EXPECT_TRUE(unzipTestPasses(archive, &unzipOutput)) << unzipOutput;
  Inspection seen = inspect(archive);
  EXPECT_EQ(seen.bad, "");
  ASSERT_EQ(seen.entries.size(), 6u);
  const std::vector<std::tuple<std::string, std::string, std::string>> expected = {
      {"logs/transcript.utt", "8", big}, {"already.gz", "0", small},
      {"memory.txt", "8", big},          {"folder/", "0", ""},
      {"positioned.bin", "8", big},      {"pipe.txt", "8", big}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(std::get<0>(expected[i]));
    EXPECT_EQ(seen.entries[i]["name"], std::get<0>(expected[i]));
    EXPECT_EQ(seen.entries[i]["method"], std::get<1>(expected[i]));
    EXPECT_EQ(seen.data[i], std::get<2>(expected[i]));
    EXPECT_EQ(seen.entries[i]["create_version"], std::to_string(0x0B17));
    const bool descriptors = output == Output::UnpositionedHandle;
    EXPECT_EQ(seen.entries[i]["descriptor"], descriptors ? "1" : "0");
    if (descriptors) {
      EXPECT_EQ(seen.entries[i]["flags"], "8");
      EXPECT_EQ(seen.entries[i]["local_flags"], "8");
    } else {
      // Final CRC and sizes in the local header; bit 3 clear in both flag fields.
      EXPECT_EQ(seen.entries[i]["flags"], "0");
      EXPECT_EQ(seen.entries[i]["local_flags"], "0");
      EXPECT_EQ(seen.entries[i]["local_crc"], seen.entries[i]["crc"]);
      EXPECT_EQ(seen.entries[i]["local_csize"], seen.entries[i]["csize"]);
      EXPECT_EQ(seen.entries[i]["local_usize"], seen.entries[i]["size"]);
    }
  }
  EXPECT_EQ(seen.entries[3]["external_attr"], std::to_string(0x41C00010u));
  EXPECT_EQ(seen.entries[2]["external_attr"], std::to_string(0x80000000u));
}

INSTANTIATE_TEST_SUITE_P(AllOutputs, ZipOutputs,
                         ::testing::Values(Output::File, Output::Memory, Output::PositionedHandle,
                                           Output::UnpositionedHandle),
                         [](const auto& info) {
                           std::string name = outputName(info.param);
                           for (char& c : name)
                             if (c == ' ') c = '_';
                           return name;
                         });

// Sources that cannot be positioned, of declared and of unknown size, deflated
// and stored, into outputs that can and cannot rewrite a local header.
TEST(ZipArchiveWriter, UnpositionedSourcesOfKnownAndUnknownSize) {
  const std::string bytes = sampleText(70000);
  struct Case {
    std::u16string name;
    std::uint32_t declared;
    ZipResult onFile;
    ZipResult onPipe;
    std::string delivered;
  };
  const std::vector<Case> cases = {
      {u"known.txt", 70000, ZipOk, ZipOk, bytes},
      {u"unknown.txt", 0, ZipOk, ZipOk, bytes},
      {u"known.zip", 70000, ZipOk, ZipOk, bytes},
      // Stored of unknown size: the size in the local header cannot be mended on a pipe.
      {u"unknown.zip", 0, ZipOk, ZipNoChange, bytes},
      // A source that delivers less than declared is stored with what it delivered.
      {u"short.txt", 90000, ZipOk, ZipOk, bytes},
  };
  for (bool pipeOutput : {false, true}) {
    SCOPED_TRACE(pipeOutput ? "pipe output" : "file output");
    fs::path archive = TestHome::makeTempDir("zip") / "pipes.zip";
    std::unique_ptr<FifoStream> fifo;
    ZipWriterHandle* zip = nullptr;
    if (pipeOutput) {
      fifo = std::make_unique<FifoStream>();
      zip = ZipArchiveWriter::CreateOnHandle(fifo->file(), 6);
    } else {
      zip = ZipArchiveWriter::CreateOnFile(u16(archive.string()), 6);
    }
    ASSERT_NE(zip, nullptr);
    std::vector<const Case*> kept;
    for (const Case& c : cases) {
      FifoSource source(bytes);
      ZipResult expected = pipeOutput ? c.onPipe : c.onFile;
      EXPECT_EQ(ZipArchiveWriter::AddHandle(zip, c.name, source.file(), c.declared), expected)
          << ToUtf8(c.name);
      if (expected == ZipOk) kept.push_back(&c);
    }
    ASSERT_EQ(ZipArchiveWriter::Close(zip), ZipOk);
    if (pipeOutput) writeFile(archive, fifo->finish());
    std::string unzipOutput;
    EXPECT_TRUE(unzipTestPasses(archive, &unzipOutput)) << unzipOutput;
    Inspection seen = inspect(archive);
    EXPECT_EQ(seen.bad, "");
    ASSERT_EQ(seen.entries.size(), kept.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
      EXPECT_EQ(seen.entries[i]["name"], ToUtf8(kept[i]->name));
      EXPECT_EQ(seen.data[i], kept[i]->delivered);
    }
  }
}

// Name and method rules, attributes and the DOS time of a file source.
TEST(ZipArchiveWriter, NamesMethodsAttributesAndTimes) {
  fs::path folder = TestHome::makeTempDir("zip");
  writeFile(folder / "ro.txt", "read only");
  writeFile(folder / "rw.txt", "writable");
  makeReadOnly(folder / "ro.txt");
  // 2024-05-06 10:15:45 UTC
  auto stamp = std::chrono::system_clock::from_time_t(1714990545);
  fs::last_write_time(folder / "rw.txt",
                      fs::file_time_type::clock::now() + (stamp - std::chrono::system_clock::now()));
  fs::path archive = folder / "names.zip";
  ZipWriterHandle* zip = ZipArchiveWriter::CreateOnFile(u16(archive.string()), 6);
  ASSERT_NE(zip, nullptr);
  ASSERT_EQ(ZipArchiveWriter::AddFile(zip, u"ro.txt", u16((folder / "ro.txt").string())), ZipOk);
  ASSERT_EQ(ZipArchiveWriter::AddFile(zip, u"rw.txt", u16((folder / "rw.txt").string())), ZipOk);
  const std::vector<std::pair<std::u16string, std::string>> stored = {
      {u"A.ZIP", "0"},  {u"b.Gz", "0"}, {u"c.tgz", "0"},      {u"d.arj", "0"},  {u"e.Z", "0"},
      {u"f.zipx", "8"}, {u"g", "8"},    {u"dir\\h.utt", "8"}, {u"ünï.txt", "8"}};
  for (const auto& [name, method] : stored)
    ASSERT_EQ(ZipArchiveWriter::AddMemory(zip, name, "data", 4), ZipOk);
  ASSERT_EQ(ZipArchiveWriter::AddFolder(zip, u"already/"), ZipOk);
  ASSERT_EQ(ZipArchiveWriter::Close(zip), ZipOk);
  ASSERT_TRUE(unzipTestPasses(archive));

  Inspection seen = inspect(archive);
  ASSERT_EQ(seen.entries.size(), 2 + stored.size() + 1);
  EXPECT_EQ(std::stoul(seen.entries[0]["external_attr"]) >> 16, 0x8100u);
  EXPECT_EQ(std::stoul(seen.entries[0]["external_attr"]) & 0xFF, 0x01u);
  EXPECT_EQ(std::stoul(seen.entries[1]["external_attr"]) >> 16, 0x8180u);
  EXPECT_EQ(seen.entries[1]["date_time"], "2024 5 6 10 15 44");  // DOS seconds field 22
  // The extended timestamp carries the modification time in both headers.
  EXPECT_EQ(seen.entries[1]["central_extra_hex"], "5554050007d1ad3866");
  EXPECT_EQ(seen.entries[1]["local_extra_hex"].substr(0, 18), "55540d0007d1ad3866");
  for (std::size_t i = 0; i < stored.size(); ++i) {
    Fields& entry = seen.entries[2 + i];
    SCOPED_TRACE(entry["name"]);
    EXPECT_EQ(entry["method"], stored[i].second);
    EXPECT_EQ(seen.data[2 + i], "data");
  }
  EXPECT_EQ(seen.entries[2 + 7]["name"], "dir/h.utt");
  // Stored as UTF-8 bytes without the flag that would say so.
  EXPECT_EQ(seen.entries[2 + 8]["name_bytes_hex"], "c3bc6ec3af2e747874");
  EXPECT_EQ(std::stoul(seen.entries[2 + 8]["flags"]) & 0x800, 0u);
  EXPECT_EQ(seen.entries.back()["name"], "already/");
}

// The speed bits of the flags follow the level; a level out of range fails deflated entries.
TEST(ZipArchiveWriter, LevelsSetTheirFlagsAndOutOfRangeFails) {
  const std::string bytes = sampleText(50000);
  for (auto [level, flags] :
       std::vector<std::pair<int, std::string>>{{1, "4"}, {2, "4"}, {3, "0"}, {6, "0"}, {8, "2"}}) {
    SCOPED_TRACE(level);
    fs::path archive = TestHome::makeTempDir("level") / "l.zip";
    ZipWriterHandle* zip = ZipArchiveWriter::CreateOnFile(u16(archive.string()), level);
    ASSERT_EQ(ZipArchiveWriter::AddMemory(zip, u"a.txt", bytes.data(), bytes.size()), ZipOk);
    ASSERT_EQ(ZipArchiveWriter::Close(zip), ZipOk);
    Inspection seen = inspect(archive);
    ASSERT_EQ(seen.entries.size(), 1u);
    EXPECT_EQ(seen.entries[0]["flags"], flags);
    EXPECT_EQ(seen.entries[0]["local_flags"], flags);
    EXPECT_EQ(seen.data[0], bytes);
  }
  fs::path archive = TestHome::makeTempDir("level") / "bad.zip";
  ZipWriterHandle* zip = ZipArchiveWriter::CreateOnFile(u16(archive.string()), 9);
  EXPECT_EQ(ZipArchiveWriter::AddMemory(zip, u"a.txt", bytes.data(), bytes.size()), ZipWriteError);
  EXPECT_EQ(ZipArchiveWriter::AddMemory(zip, u"a.zip", bytes.data(), bytes.size()), ZipOk);
  EXPECT_EQ(ZipArchiveWriter::Close(zip), ZipOk);
  EXPECT_TRUE(unzipTestPasses(archive));
  EXPECT_EQ(inspect(archive).entries.size(), 1u);  // the failed entry has no central header
}

// Limits are refused with a result code and the archive stays readable.
TEST(ZipArchiveWriter, RefusesWhatTheRecordsCannotHold) {
  fs::path archive = TestHome::makeTempDir("limits") / "l.zip";
  ZipWriterHandle* zip = ZipArchiveWriter::CreateOnFile(u16(archive.string()), 6);
  ASSERT_NE(zip, nullptr);
  EXPECT_EQ(ZipArchiveWriter::AddMemory(zip, std::u16string(259, u'n'), "x", 1), ZipOk);
  EXPECT_EQ(ZipArchiveWriter::AddMemory(zip, std::u16string(260, u'n'), "x", 1), ZipBadArguments);
  EXPECT_EQ(ZipArchiveWriter::AddMemory(zip, std::u16string(130, u'ä'), "x", 1),
            ZipBadArguments);  // 260 bytes
  EXPECT_EQ(ZipArchiveWriter::AddMemory(zip, u"", "x", 1), ZipBadArguments);
  EXPECT_EQ(ZipArchiveWriter::AddMemory(zip, u"empty", nullptr, 1), ZipBadArguments);
  EXPECT_EQ(ZipArchiveWriter::AddMemory(zip, u"empty", "x", 0), ZipBadArguments);
  EXPECT_EQ(ZipArchiveWriter::AddFile(zip, u"missing", u"/nonexistent/file"), ZipNoFile);
  EXPECT_EQ(ZipArchiveWriter::AddFile(zip, u"folder", u16(archive.parent_path().string())), ZipNoFile);
  // A source of 2 GiB is refused before anything is written (a sparse file: no disk used).
  const fs::path huge = archive.parent_path() / "huge.bin";
  {
    std::FILE* f = std::fopen(huge.c_str(), "wb");
    std::fclose(f);
  }
  fs::resize_file(huge, 0x80000000ull);
  EXPECT_EQ(ZipArchiveWriter::AddFile(zip, u"huge.bin", u16(huge.string())), ZipBadArguments);
  fs::remove(huge);
  EXPECT_EQ(ZipArchiveWriter::GetMemory(zip, nullptr, nullptr), ZipNotMemoryArchive);
  EXPECT_EQ(ZipArchiveWriter::Close(zip), ZipOk);
  EXPECT_TRUE(unzipTestPasses(archive));
  EXPECT_EQ(inspect(archive).entries.size(), 1u);

  // The entry count's record holds 65535 entries; the next one is refused.
  fs::path many = archive.parent_path() / "many.zip";
  zip = ZipArchiveWriter::CreateOnFile(u16(many.string()), 6);
  for (std::size_t i = 0; i < 65535; ++i)
    ASSERT_EQ(ZipArchiveWriter::AddFolder(zip, u16(std::to_string(i))), ZipOk);
  EXPECT_EQ(ZipArchiveWriter::AddFolder(zip, u"one-too-many"), ZipBadArguments);
  EXPECT_EQ(ZipArchiveWriter::Close(zip), ZipOk);
  EXPECT_TRUE(unzipTestPasses(many));

  EXPECT_EQ(ZipArchiveWriter::AddFolder(nullptr, u"x"), ZipBadArguments);
  EXPECT_EQ(ZipArchiveWriter::Close(nullptr), ZipBadArguments);
  EXPECT_EQ(ZipArchiveWriter::CreateOnFile(u"/nonexistent/dir/a.zip", 6), nullptr);
  char16_t text[64];
  EXPECT_EQ(ZipArchiveWriter::FormatResult(ZipRecent, text, 64), 25u);
  EXPECT_EQ(std::u16string(text), u"Couldn't create/open file");
  EXPECT_EQ(ZipArchiveWriter::CreateOnMemory(nullptr, 0, 6), nullptr);
  EXPECT_EQ(ZipArchiveWriter::FormatResult(ZipRecent, nullptr, 0), 53u);
}

// A memory block of N bytes holds at most N - 1; the first write that would
// reach N fails the archive, and later additions report the earlier error.
TEST(ZipArchiveWriter, MemoryArchiveFailsWhenItWouldReachItsSize) {
  // An empty archive is the 22-byte end record: a block of 23 holds it, 22 does not.
  for (auto [size, result] :
       std::vector<std::pair<std::uint32_t, ZipResult>>{{23, ZipOk}, {22, ZipMemoryTooSmall}}) {
    ZipWriterHandle* zip = ZipArchiveWriter::CreateOnMemory(nullptr, size, 6);
    ASSERT_NE(zip, nullptr);
    void* block = nullptr;
    std::uint32_t length = 0;
    EXPECT_EQ(ZipArchiveWriter::GetMemory(zip, &block, &length), result);
    EXPECT_EQ(ZipArchiveWriter::GetMemory(zip, &block, &length), result);  // the archive has ended
    if (result == ZipOk) {
      EXPECT_EQ(length, 22u);
      const unsigned char* bytes = static_cast<const unsigned char*>(block);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 4), "PK\x05\x06");
      for (int i = 4; i < 22; ++i) EXPECT_EQ(bytes[i], 0) << i;
    }
    ZipArchiveWriter::Close(zip);
  }
  std::vector<unsigned char> block(100);
  ZipWriterHandle* zip = ZipArchiveWriter::CreateOnMemory(block.data(), block.size(), 6);
  const std::string payload(200, 'x');
  EXPECT_EQ(ZipArchiveWriter::AddMemory(zip, u"big.zip", payload.data(), payload.size()), ZipMemoryTooSmall);
  EXPECT_EQ(ZipArchiveWriter::AddMemory(zip, u"next", "x", 1), ZipPreviousError);
  // A refused file is not even opened: a send cycle adding many after one
  // write error keeps no descriptor of them.
  const fs::path source = TestHome::makeTempDir("refused") / "t.utt";
  writeFile(source, "transcript");
  const auto openDescriptors = [] {
    return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
  };
  const auto before = openDescriptors();
  for (int i = 0; i < 50; ++i)
    EXPECT_EQ(ZipArchiveWriter::AddFile(zip, u"t.utt", u16(source.string())), ZipPreviousError);
  EXPECT_EQ(openDescriptors(), before);
  EXPECT_EQ(ZipArchiveWriter::Close(zip), ZipWriteError);
}
