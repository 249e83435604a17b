// The ZIP writer against bare zlib at the same level: raw deflate of the same
// bytes in the same pieces, with the CRC-32 over them that the format asks
// for, memory to nothing and file to file (the fair baseline of the writer's
// file to file). Run:  build/release/bin/meterly_zip_bench
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "UTUtf8.h"
#include "zip_archive_writer.h"

using namespace meterly;

namespace {

/// Text like a transcript's: compressible, not trivial.
const std::string& sample(std::size_t size) {
  // Kept between calls, so the text is built once and later calls return at once. A request for
  // more rebuilds it and changes what earlier references see; a smaller one gets the longer text
  // whole.
  static std::string text;
  if (text.size() < size) {
    // The fixed seed makes the text the same in every run, so figures from different runs compare.
    unsigned seed = 7;
    text.clear();
    while (text.size() < size) {
      // Unsigned arithmetic wraps at 32 bits by definition. From seed 7 the first step gives
      // 3429651764, so the first line has start 651764 and crash 2.
      seed = seed * 1103515245u + 12345u;
      text += "<Run start=\"" + std::to_string(seed % 1000000) + "\" product=\"Vesk\" crash=\"" +
              std::to_string(seed % 3) + "\"/>\n";
    }
  }
  return text;
}

void BareZlib(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  const std::string& input = sample(8 << 20);
  std::vector<unsigned char> out(16384);
  for (auto _ : state) {
    z_stream z{};
    // Negative window bits ask zlib for raw deflate, without its own header and checksum. That is
    // why the CRC-32 is computed apart.
    deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::size_t produced = 0;
    uLong crc = crc32(0L, Z_NULL, 0);
    for (std::size_t at = 0; at < input.size(); at += 16384) {
      // zlib declares next_in without const by default, but deflate only reads from it, so the
      // shared sample stays unchanged.
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data() + at));
      z.avail_in = static_cast<uInt>(std::min<std::size_t>(16384, input.size() - at));
      // The checksum comes before deflate, which moves next_in forward and counts avail_in down as
      // it consumes the piece.
      crc = crc32(crc, z.next_in, z.avail_in);
      // The last piece carries Z_FINISH. For 40000 bytes the pieces start at 0, 16384 and 32768;
      // the third holds 7232 bytes and ends the stream.
      int flush = at + 16384 >= input.size() ? Z_FINISH : Z_NO_FLUSH;
      // A completely filled output buffer may mean that more is pending, so deflate is called
      // again until it leaves room. Each call overwrites the last output; just its length is added
      // up.
      do {
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        deflate(&z, flush);
        produced += out.size() - z.avail_out;
      } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    benchmark::DoNotOptimize(produced);
    benchmark::DoNotOptimize(crc);
  }
  // Throughput counts the uncompressed bytes, so levels that produce different output sizes still
  // compare.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(input.size()));
}

/// Bare zlib with the writer's input and output: the same file read in the
/// same pieces, raw deflate and the CRC-32 the format asks for, the output
/// written to a file. What the writer does on top is the ZIP records.
void BareZlibFileToFile(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  const std::string& input = sample(8 << 20);
  const std::filesystem::path folder = std::filesystem::temp_directory_path();
  const std::filesystem::path source = folder / "meterly-bench-bare-source.utt";
  const std::filesystem::path target = folder / "meterly-bench-bare.deflate";
  // The temporary stream is closed at the end of this statement, so the whole file is written
  // before the loop opens it.
  std::ofstream(source, std::ios::binary) << input;
  std::vector<unsigned char> in(16384);
  std::vector<unsigned char> out(16384);
  for (auto _ : state) {
    std::FILE* from = std::fopen(source.c_str(), "rb");
    std::FILE* to = std::fopen(target.c_str(), "wb");
    // setvbuf has to come before the first read or write on a stream. Both get 64 KiB buffers.
    std::setvbuf(from, nullptr, _IOFBF, 1 << 16);
    std::setvbuf(to, nullptr, _IOFBF, 1 << 16);
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    int flush = Z_NO_FLUSH;
    uLong crc = crc32(0L, Z_NULL, 0);
    do {
      std::size_t got = std::fread(in.data(), 1, in.size(), from);
      crc = crc32(crc, in.data(), static_cast<uInt>(got));
      z.next_in = in.data();
      z.avail_in = static_cast<uInt>(got);
      // The end of the file shows as a read of 0 bytes, so finishing takes one extra pass with
      // empty input. The checksum is unchanged by it, and deflate writes out what it still holds.
      flush = got == 0 ? Z_FINISH : Z_NO_FLUSH;
      do {
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        deflate(&z, flush);
        std::fwrite(out.data(), 1, out.size() - z.avail_out, to);
      } while (z.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&z);
    benchmark::DoNotOptimize(crc);
    // Opening and closing are inside the timed loop, so the flush of the last buffered output is
    // part of the cost.
    std::fclose(from);
    std::fclose(to);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(input.size()));
  std::filesystem::remove(source);
  std::filesystem::remove(target);
}

void ZipWriterToMemory(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  const std::string& input = sample(8 << 20);
  // The block is 1 MiB larger than the input, room for the ZIP records and for data that doesn't
  // shrink. It is allocated once, outside the timing, and written over by each archive.
  std::vector<unsigned char> block(input.size() + (1 << 20));
  for (auto _ : state) {
    ZipWriterHandle* zip =
        ZipArchiveWriter::CreateOnMemory(block.data(), static_cast<std::uint32_t>(block.size()), level);
    ZipArchiveWriter::AddMemory(zip, u"transcript.utt", input.data(),
                                static_cast<std::uint32_t>(input.size()));
    ZipArchiveWriter::Close(zip);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(input.size()));
}

void ZipWriterFileToFile(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  const std::string& input = sample(8 << 20);
  const std::filesystem::path folder = std::filesystem::temp_directory_path();
  const std::filesystem::path source = folder / "meterly-bench-source.utt";
  const std::filesystem::path archive = folder / "meterly-bench.zip";
  std::ofstream(source, std::ios::binary) << input;
  for (auto _ : state) {
    // Each iteration creates the archive at the same path, and the two files are removed only
    // after the last one.
    ZipWriterHandle* zip = ZipArchiveWriter::CreateOnFile(FromUtf8Lenient(archive.string()), level);
    ZipArchiveWriter::AddFile(zip, u"transcript.utt", FromUtf8Lenient(source.string()));
    ZipArchiveWriter::Close(zip);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(input.size()));
  std::filesystem::remove(source);
  std::filesystem::remove(archive);
}

}  // namespace

// The argument reaches the function as state.range(0), the compression level. All four benchmarks
// take the same levels, so each writer row has a bare zlib row to stand beside.
BENCHMARK(BareZlib)->Arg(1)->Arg(6)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BareZlibFileToFile)->Arg(1)->Arg(6)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(ZipWriterToMemory)->Arg(1)->Arg(6)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(ZipWriterFileToFile)->Arg(1)->Arg(6)->Arg(8)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
