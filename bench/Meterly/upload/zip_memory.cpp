// Peak memory of the ZIP writer while it adds one file of SIZE megabytes
// from a file to a file: it must not grow with the entry's size.
//   meterly_zip_memory SIZE_MB   prints "entry_mb=N peak_kb=K"
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "UTUtf8.h"
#include "zip_archive_writer.h"

using namespace meterly;

namespace {

long peakKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || std::string(argv[1]) == "--help") {
    std::puts(
        "Usage: meterly_zip_memory SIZE_MB\nZips a file of SIZE_MB megabytes and prints the peak memory.");
    return argc == 2 ? 0 : 2;
  }
  const long megabytes = std::strtol(argv[1], nullptr, 10);
  const auto folder = std::filesystem::temp_directory_path();
  const auto source = folder / "meterly-memory-source.utt";
  const auto archive = folder / "meterly-memory.zip";
  {
    std::ofstream out(source, std::ios::binary);
    std::string piece;
    for (int i = 0; piece.size() < (1 << 20); ++i)
      piece += "<Run n=\"" + std::to_string(i * 7919 % 100003) + "\"/>\n";
    piece.resize(1 << 20);
    for (long i = 0; i < megabytes; ++i) out << piece;
  }
  const long before = peakKilobytes();
  ZipWriterHandle* zip = ZipArchiveWriter::CreateOnFile(FromUtf8Lenient(archive.string()), 6);
  const ZipResult added = ZipArchiveWriter::AddFile(zip, u"big.utt", FromUtf8Lenient(source.string()));
  const ZipResult closed = ZipArchiveWriter::Close(zip);
  std::printf("entry_mb=%ld peak_kb_before=%ld peak_kb=%ld add=%u close=%u\n", megabytes, before,
              peakKilobytes(), added, closed);
  std::filesystem::remove(source);
  std::filesystem::remove(archive);
  return added == ZipOk && closed == ZipOk ? 0 : 1;
}
