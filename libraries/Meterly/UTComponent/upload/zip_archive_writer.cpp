#include "zip_archive_writer.h"

#include <platform/file_facts.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "UTUtf8.h"

namespace meterly {

namespace {

std::atomic<ZipResult> g_recentResult{ZipOk};

ZipResult remember(ZipResult result) {
  g_recentResult.store(result, std::memory_order_relaxed);
  return result;
}

constexpr std::size_t kPiece = 16384;
constexpr std::uint32_t kWriterKind = 2;
constexpr std::uint16_t kVersionMadeBy = 0x0B17;
constexpr std::uint16_t kVersionNeeded = 20;
constexpr std::uint16_t kFlagDescriptor = 8;
constexpr std::uint16_t kLocalExtraLength = 17;
constexpr std::uint16_t kCentralExtraLength = 9;
constexpr std::uint32_t kFolderAttributes = 0x41C00010;
constexpr std::uint32_t kNoFileAttributes = 0x80000000;
constexpr std::uint32_t kUnknownSize = 0xFFFFFFFF;

struct LevelParameters {
  int good, lazy, nice, chain;
};
// Index = level; levels 1 to 3 use the fast variant without lazy matching.
constexpr LevelParameters kLevels[9] = {
    {0, 0, 0, 0},    {4, 4, 8, 4},      {4, 5, 16, 8},     {4, 6, 32, 32},       {4, 4, 16, 16},
    {8, 16, 32, 32}, {8, 16, 128, 128}, {8, 32, 128, 256}, {32, 128, 258, 1024},
};

bool validLevel(int level) { return level >= 1 && level <= 8; }

/// Deflate's speed bits of the general purpose flags for `level`.
std::uint16_t levelFlags(int level) {
  if (level == 1 || level == 2) return 4;
  if (level == 8) return 2;
  return 0;
}

bool storedExtension(const std::u16string& name) {
  std::size_t dot = name.rfind(u'.');
  if (dot == std::u16string::npos) return false;
  std::u16string extension = name.substr(dot + 1);
  for (char16_t& c : extension)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  for (const char16_t* stored : {u"z", u"zip", u"zoo", u"arc", u"lzh", u"arj", u"gz", u"tgz"})
    if (extension == stored) return true;
  return false;
}

struct DosStamp {
  std::uint16_t time = 0;
  std::uint16_t date = 0;
};

DosStamp dosStamp(const std::tm& t) {
  int year = std::clamp(t.tm_year + 1900, 1980, 2107);
  DosStamp stamp;
  if (year != t.tm_year + 1900) {
    // Outside what the format holds: the nearest day it can name.
    stamp.date =
        static_cast<std::uint16_t>(((year - 1980) << 9) | (year == 1980 ? (1 << 5) | 1 : (12 << 5) | 31));
    stamp.time = year == 1980 ? 0 : static_cast<std::uint16_t>((23 << 11) | (59 << 5) | 29);
    return stamp;
  }
  stamp.date = static_cast<std::uint16_t>(((year - 1980) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
  stamp.time = static_cast<std::uint16_t>((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
  return stamp;
}

std::int64_t nowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void put16(std::vector<unsigned char>& out, std::uint32_t value) {
  out.push_back(static_cast<unsigned char>(value));
  out.push_back(static_cast<unsigned char>(value >> 8));
}

void put32(std::vector<unsigned char>& out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

struct Entry {
  std::uint16_t flags = kFlagDescriptor;
  std::uint16_t method = 8;
  DosStamp stamp;
  std::uint32_t crc = 0;
  std::uint32_t compressedSize = 0;
  std::uint32_t uncompressedSize = 0;
  std::uint16_t localFlags = kFlagDescriptor;
  std::uint32_t externalAttributes = 0;
  std::uint32_t localHeaderOffset = 0;
  std::string name;
  std::uint32_t modified = 0;
  std::uint32_t accessed = 0;
  std::uint32_t created = 0;
};

/// The fields both headers share, from the version needed to the name's length.
void putEntryFields(std::vector<unsigned char>& out, const Entry& e, std::uint16_t flags) {
  put16(out, kVersionNeeded);
  put16(out, flags);
  put16(out, e.method);
  put16(out, e.stamp.time);
  put16(out, e.stamp.date);
  put32(out, e.crc);
  put32(out, e.compressedSize);
  put32(out, e.uncompressedSize);
  put16(out, static_cast<std::uint32_t>(e.name.size()));
}

/// The extended-timestamp field's head: tag, data length, flag byte (all three times).
void putTimestampHead(std::vector<unsigned char>& out, std::uint32_t dataLength) {
  out.push_back('U');
  out.push_back('T');
  put16(out, dataLength);
  out.push_back(7);
}

std::vector<unsigned char> localHeader(const Entry& e) {
  std::vector<unsigned char> out = {0x50, 0x4B, 0x03, 0x04};
  putEntryFields(out, e, e.localFlags);
  put16(out, kLocalExtraLength);
  out.insert(out.end(), e.name.begin(), e.name.end());
  putTimestampHead(out, 13);
  put32(out, e.modified);
  put32(out, e.accessed);
  put32(out, e.created);
  return out;
}

std::vector<unsigned char> centralHeader(const Entry& e) {
  std::vector<unsigned char> out = {0x50, 0x4B, 0x01, 0x02};
  put16(out, kVersionMadeBy);
  putEntryFields(out, e, e.flags);
  put16(out, kCentralExtraLength);
  put16(out, 0);  // comment
  put16(out, 0);  // disk
  put16(out, 0);  // internal attributes
  put32(out, e.externalAttributes);
  put32(out, e.localHeaderOffset);
  out.insert(out.end(), e.name.begin(), e.name.end());
  putTimestampHead(out, 5);
  put32(out, e.modified);
  return out;
}

/// Where an entry's bytes come from.
struct Source {
  std::FILE* file = nullptr;
  bool ownsFile = false;
  const unsigned char* memory = nullptr;
  std::uint32_t memoryRead = 0;
  bool sizeKnown = false;
  std::uint64_t size = 0;  // declared size when known
  std::uint64_t read = 0;  // bytes delivered so far

  ~Source() {
    if (ownsFile && file) std::fclose(file);
  }

  /// Up to `capacity` bytes; 0 at the end. A known size caps what is read, so a
  /// file that grows meanwhile is taken as it was when the entry began.
  std::size_t next(unsigned char* into, std::size_t capacity, bool& failed) {
    std::uint64_t want = capacity;
    if (sizeKnown) want = std::min<std::uint64_t>(want, size - read);
    if (want == 0) return 0;
    std::size_t got = 0;
    if (memory) {
      std::memcpy(into, memory + memoryRead, static_cast<std::size_t>(want));
      memoryRead += static_cast<std::uint32_t>(want);
      got = static_cast<std::size_t>(want);
    } else {
      got = std::fread(into, 1, static_cast<std::size_t>(want), file);
      if (got == 0 && std::ferror(file)) failed = true;
    }
    read += got;
    return got;
  }
};

struct DeflaterDeleter {
  void operator()(z_stream* stream) const {
    deflateEnd(stream);
    delete stream;
  }
};

}  // namespace

class ZipWriterState {
 public:
  explicit ZipWriterState(int level) : level_(level), buffer_(kPiece) {}
  ~ZipWriterState() {
    if (ownsFile_ && file_) std::fclose(file_);
  }

  ZipResult openFile(const std::u16string& path) {
    file_ = vesk::platform::createForWriting(ToUtf8(path).c_str());
    if (!file_) return ZipNoFile;
    std::setvbuf(file_, nullptr, _IOFBF, 1 << 16);
    ownsFile_ = true;
    seekable_ = true;
    return ZipOk;
  }

  ZipResult openHandle(std::FILE* file) {
    if (!file) return ZipBadArguments;
    file_ = file;
    std::int64_t position = vesk::platform::streamPosition(file);
    seekable_ = position >= 0;
    outputOffset_ = seekable_ ? position : 0;
    return ZipOk;
  }

  ZipResult openMemory(void* block, std::uint32_t size) {
    if (size == 0) return ZipMemoryTooSmall;
    if (!block) {
      ownedMemory_.reset(new (std::nothrow) unsigned char[size]());
      if (!ownedMemory_) return ZipNoMemory;
      block = ownedMemory_.get();
    }
    memory_ = static_cast<unsigned char*>(block);
    memorySize_ = size;
    seekable_ = true;
    return ZipOk;
  }

  ZipResult add(const std::u16string& name, Source& source, const vesk::platform::FileFacts* facts,
                bool folder);

  ZipResult end();

  ZipResult release() {
    ZipResult result = ZipOk;
    if (ownsFile_ && file_) {
      if (std::fclose(file_) != 0) result = ZipWriteError;
    } else if (file_) {
      if (std::fflush(file_) != 0) result = ZipWriteError;
    }
    file_ = nullptr;
    return result;
  }

  /// The result an add gives before it looks at its source: a previous error or the end.
  ZipResult refusal() const {
    if (firstError_ != ZipOk) return ZipPreviousError;
    if (ended_) return ZipEnded;
    return ZipOk;
  }

  bool isMemory() const { return memory_ != nullptr; }
  unsigned char* memory() const { return memory_; }
  std::uint32_t written() const { return written_; }
  bool ended() const { return ended_; }
  ZipResult firstError() const { return firstError_; }

 private:
  void fail(ZipResult error) {
    if (firstError_ == ZipOk) firstError_ = error;
  }

  /// Appends at the archive's end; false (with the first error recorded) when not all went out.
  bool append(const void* data, std::size_t n) {
    if (static_cast<std::uint64_t>(written_) + n > 0xFFFFFFFFu) {
      fail(ZipWriteError);
      return false;
    }
    if (memory_) {
      if (static_cast<std::uint64_t>(memoryPosition_) + n >= memorySize_) {
        fail(ZipMemoryTooSmall);
        return false;
      }
      std::memcpy(memory_ + memoryPosition_, data, n);
      memoryPosition_ += static_cast<std::uint32_t>(n);
    } else if (std::fwrite(data, 1, n, file_) != n) {
      fail(ZipWriteError);
      return false;
    }
    written_ += static_cast<std::uint32_t>(n);
    return true;
  }

  bool append(const std::vector<unsigned char>& bytes) { return append(bytes.data(), bytes.size()); }

  /// Writes `bytes` over the archive's bytes at `offset`, then returns to the end.
  ZipResult rewrite(std::uint32_t offset, const std::vector<unsigned char>& bytes) {
    if (!seekable_) {
      fail(ZipNotSeekable);
      return ZipNotSeekable;
    }
    if (memory_) {
      if (static_cast<std::uint64_t>(offset) + bytes.size() > memorySize_) {
        fail(ZipMemoryTooSmall);
        return ZipMemoryTooSmall;
      }
      std::memcpy(memory_ + offset, bytes.data(), bytes.size());
      return ZipOk;
    }
    if (!vesk::platform::setStreamPosition(file_, outputOffset_ + offset)) {
      fail(ZipNotSeekable);
      return ZipNotSeekable;
    }
    bool whole = std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size();
    if (!vesk::platform::setStreamPosition(file_, outputOffset_ + written_)) {
      fail(ZipNotSeekable);
      return ZipNotSeekable;
    }
    if (!whole) {
      fail(ZipWriteError);
      return ZipWriteError;
    }
    return ZipOk;
  }

  bool storeData(Source& source, Entry& entry);
  bool deflateData(Source& source, Entry& entry);

  int level_;
  std::FILE* file_ = nullptr;
  bool ownsFile_ = false;
  unsigned char* memory_ = nullptr;
  std::unique_ptr<unsigned char[]> ownedMemory_;
  std::uint32_t memorySize_ = 0;
  std::uint32_t memoryPosition_ = 0;
  std::int64_t outputOffset_ = 0;
  bool seekable_ = false;
  std::uint32_t written_ = 0;
  ZipResult firstError_ = ZipOk;
  bool ended_ = false;
  std::vector<unsigned char> buffer_;
  std::vector<unsigned char> input_;
  std::unique_ptr<z_stream, DeflaterDeleter> deflater_;
  std::vector<Entry> entries_;
};

struct ZipWriterHandle {
  std::uint32_t kind = kWriterKind;
  std::unique_ptr<ZipWriterState> writer;
};

bool ZipWriterState::storeData(Source& source, Entry& entry) {
  std::uint32_t crc = crc32(0L, Z_NULL, 0);
  bool failed = false;
  for (;;) {
    std::size_t got = source.next(buffer_.data(), kPiece, failed);
    if (got == 0) break;
    crc = crc32(crc, buffer_.data(), static_cast<uInt>(got));
    if (!append(buffer_.data(), got)) return false;
  }
  entry.crc = crc;
  entry.uncompressedSize = static_cast<std::uint32_t>(source.read);
  entry.compressedSize = static_cast<std::uint32_t>(source.read);
  return !failed;
}

bool ZipWriterState::deflateData(Source& source, Entry& entry) {
  if (!validLevel(level_)) return false;
  if (!deflater_) {
    auto stream = std::unique_ptr<z_stream, DeflaterDeleter>(new (std::nothrow) z_stream{});
    if (!stream) return false;
    if (deflateInit2(stream.get(), level_, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
      // deflateEnd on a stream that never initialised is harmless.
      return false;
    }
    const LevelParameters& p = kLevels[level_];
    deflateTune(stream.get(), p.good, p.lazy, p.nice, p.chain);
    deflater_ = std::move(stream);
    input_.resize(kPiece);
  } else if (deflateReset(deflater_.get()) != Z_OK) {
    return false;
  }
  z_stream& z = *deflater_;
  std::uint32_t crc = crc32(0L, Z_NULL, 0);
  std::uint64_t produced = 0;
  bool failed = false;
  int flush = Z_NO_FLUSH;
  do {
    std::size_t got = 0;
    if (source.memory) {
      // Memory feeds the compressor in place; no copy.
      std::uint64_t left = source.size - source.read;
      got = static_cast<std::size_t>(std::min<std::uint64_t>(left, 1u << 20));
      z.next_in = const_cast<Bytef*>(source.memory + source.read);
      source.read += got;
    } else {
      got = source.next(input_.data(), kPiece, failed);
      z.next_in = input_.data();
    }
    if (failed) return false;
    z.avail_in = static_cast<uInt>(got);
    crc = crc32(crc, z.next_in, z.avail_in);
    flush = got == 0 ? Z_FINISH : Z_NO_FLUSH;
    do {
      z.next_out = buffer_.data();
      z.avail_out = static_cast<uInt>(kPiece);
      int status = ::deflate(&z, flush);
      if (status == Z_STREAM_ERROR) return false;
      std::size_t have = kPiece - z.avail_out;
      if (have && !append(buffer_.data(), have)) return false;
      produced += have;
    } while (z.avail_out == 0);
  } while (flush != Z_FINISH);
  entry.crc = crc;
  entry.uncompressedSize = static_cast<std::uint32_t>(source.read);
  entry.compressedSize = static_cast<std::uint32_t>(produced);
  return true;
}

ZipResult ZipWriterState::add(const std::u16string& rawName, Source& source,
                              const vesk::platform::FileFacts* facts, bool folder) {
  if (ZipResult refused = refusal()) return refused;

  std::u16string name = rawName;
  if (name.empty() || name.size() > kZipMaxNameLength) return ZipBadArguments;
  std::replace(name.begin(), name.end(), u'\\', u'/');
  if (folder && name.back() != u'/') name += u'/';
  Entry entry;
  entry.name = ToUtf8(name);
  if (entry.name.size() > kZipMaxNameLength) return ZipBadArguments;
  if (entries_.size() >= kZipMaxEntries) return ZipBadArguments;
  if (source.sizeKnown && source.size >= kZipMaxSourceSize) return ZipBadArguments;

  entry.method = (folder || storedExtension(name)) ? 0 : 8;

  if (facts) {
    entry.externalAttributes = (facts->readOnly ? 0x01u : 0u) | (facts->folder ? 0x10u : 0u);
    std::uint32_t mode = (facts->folder ? 0x4000u : 0x8000u) | (facts->readOnly ? 0x0100u : 0x0180u);
    entry.externalAttributes |= mode << 16;
    entry.modified = static_cast<std::uint32_t>(facts->modified);
    entry.accessed = static_cast<std::uint32_t>(facts->accessed);
    entry.created = static_cast<std::uint32_t>(facts->created);
    entry.stamp = dosStamp(vesk::platform::utcTimeOf(static_cast<std::time_t>(facts->modified)));
  } else {
    entry.externalAttributes = folder ? kFolderAttributes : kNoFileAttributes;
    std::int64_t now = nowSeconds();
    entry.modified = entry.accessed = entry.created = static_cast<std::uint32_t>(now);
    entry.stamp = dosStamp(vesk::platform::localTimeOf(static_cast<std::time_t>(now)));
  }

  entry.uncompressedSize = source.sizeKnown ? static_cast<std::uint32_t>(source.size) : kUnknownSize;
  entry.compressedSize =
      (entry.method == 0 && source.sizeKnown) ? static_cast<std::uint32_t>(source.size) : 0;
  entry.localHeaderOffset = static_cast<std::uint32_t>(written_ + outputOffset_);
  std::uint32_t headerCompressedSize = entry.compressedSize;

  if (!append(localHeader(entry))) return firstError_ == ZipOk ? ZipWriteError : firstError_;

  bool dataOk = true;
  if (folder) {
    entry.crc = 0;
    entry.compressedSize = entry.uncompressedSize = 0;
  } else if (entry.method == 0) {
    dataOk = storeData(source, entry);
  } else {
    dataOk = deflateData(source, entry);
  }
  if (firstError_ != ZipOk) return firstError_;
  if (!dataOk) return ZipWriteError;
  if (source.read >= kZipMaxSourceSize) return ZipBadArguments;

  if (seekable_) {
    if (entry.method == 8) entry.flags = static_cast<std::uint16_t>(entry.flags | levelFlags(level_));
    entry.flags = static_cast<std::uint16_t>(entry.flags & ~kFlagDescriptor);
    entry.localFlags = entry.flags;
    ZipResult result =
        rewrite(entry.localHeaderOffset - static_cast<std::uint32_t>(outputOffset_), localHeader(entry));
    if (result != ZipOk) return result;
  } else {
    if (entry.method == 0 && entry.compressedSize != headerCompressedSize) return ZipNoChange;
    std::vector<unsigned char> descriptor = {0x50, 0x4B, 0x07, 0x08};
    put32(descriptor, entry.crc);
    put32(descriptor, entry.compressedSize);
    put32(descriptor, entry.uncompressedSize);
    if (!append(descriptor)) return firstError_ == ZipOk ? ZipWriteError : firstError_;
    entry.flags = entry.localFlags;
  }
  if (firstError_ != ZipOk) return firstError_;
  entries_.push_back(std::move(entry));
  return ZipOk;
}

ZipResult ZipWriterState::end() {
  if (ended_) return ZipOk;
  ended_ = true;
  const std::uint32_t directoryStart = written_;
  const std::uint32_t count = static_cast<std::uint32_t>(entries_.size());
  // After the first failed write no more headers go out, but every entry is let go.
  bool allWritten = true;
  for (const Entry& entry : entries_)
    if (allWritten) allWritten = append(centralHeader(entry));
  entries_.clear();
  if (!allWritten || firstError_ != ZipOk) return ZipWriteError;
  std::vector<unsigned char> record = {0x50, 0x4B, 0x05, 0x06};
  put16(record, 0);  // this disk
  put16(record, 0);  // disk of the central directory
  put16(record, count);
  put16(record, count);
  put32(record, written_ - directoryStart);
  put32(record, static_cast<std::uint32_t>(directoryStart + outputOffset_));
  put16(record, 0);  // comment
  return append(record) ? ZipOk : ZipWriteError;
}

namespace {

/// The writer behind `handle`, or the result code for a handle that is none or not a writer's.
ZipResult check(ZipWriterHandle* handle) {
  if (!handle) return ZipBadArguments;
  if (handle->kind != kWriterKind || !handle->writer) return ZipModeMix;
  return ZipOk;
}

template <typename Open>
ZipWriterHandle* create(int level, Open open) {
  auto writer = std::unique_ptr<ZipWriterState>(new (std::nothrow) ZipWriterState(level));
  if (!writer) {
    remember(ZipNoMemory);
    return nullptr;
  }
  ZipResult result = open(*writer);
  if (result != ZipOk) {
    remember(result);
    return nullptr;
  }
  auto* handle = new (std::nothrow) ZipWriterHandle;
  if (!handle) {
    remember(ZipNoMemory);
    return nullptr;
  }
  handle->writer = std::move(writer);
  remember(ZipOk);
  return handle;
}

const char16_t* resultText(ZipResult code) {
  switch (code) {
    case ZipOk:
      return u"Success";
    case ZipNoDuplicateHandle:
      return u"Culdn't duplicate handle";
    case ZipNoFile:
      return u"Couldn't create/open file";
    case ZipNoMemory:
      return u"Failed to allocate memory";
    case ZipWriteError:
      return u"Error writing to file";
    case ZipNotFound:
      return u"File not found in the zipfile";
    case ZipMoreData:
      return u"Still more data to unzip";
    case ZipCorrupt:
      return u"Zipfile is corrupt or not a zipfile";
    case ZipReadError:
      return u"Error reading file";
    case ZipBadArguments:
      return u"Caller: faulty arguments";
    case ZipNotMemoryArchive:
      return u"Caller: can only get memory of a memory zipfile";
    case ZipMemoryTooSmall:
      return u"Caller: not enough space allocated for memory zipfile";
    case ZipPreviousError:
      return u"Caller: there was a previous error";
    case ZipEnded:
      return u"Caller: additions to the zip have already been ended";
    case ZipSizeMismatch:
      return u"Zip-bug: the anticipated size turned out wrong";
    case ZipPartlyUnzipped:
      return u"Caller: the file had already been partially unzipped";
    case ZipModeMix:
      return u"Caller: mixing creation and opening of zip";
    case ZipNotInitialised:
      return u"Zip-bug: internal initialisation not completed";
    case ZipNotSeekable:
      return u"Zip-bug: trying to seek the unseekable";
    case ZipNoChange:
      return u"Zip-bug: tried to change mind, but not allowed";
    case ZipFlateError:
      return u"Zip-bug: an internal error during flation";
    default:
      return u"unknown zip result code";
  }
}

/// Takes the facts of an open source that can be positioned and rewinds it.
ZipResult positionedSource(std::FILE* file, Source& source, vesk::platform::FileFacts& facts) {
  auto known = vesk::platform::streamFacts(file);
  if (!known || !known->regular || !vesk::platform::setStreamPosition(file, 0)) return ZipNoFile;
  facts = *known;
  source.sizeKnown = true;
  source.size = facts.size;
  return ZipOk;
}

}  // namespace

ZipWriterHandle* ZipArchiveWriter::CreateOnFile(const std::u16string& path, int level) {
  if (path.empty()) {
    remember(ZipBadArguments);
    return nullptr;
  }
  return create(level, [&](ZipWriterState& writer) { return writer.openFile(path); });
}

ZipWriterHandle* ZipArchiveWriter::CreateOnMemory(void* block, std::uint32_t size, int level) {
  return create(level, [&](ZipWriterState& writer) { return writer.openMemory(block, size); });
}

ZipWriterHandle* ZipArchiveWriter::CreateOnHandle(std::FILE* file, int level) {
  return create(level, [&](ZipWriterState& writer) { return writer.openHandle(file); });
}

ZipResult ZipArchiveWriter::AddFile(ZipWriterHandle* handle, const std::u16string& name,
                                    const std::u16string& path) {
  if (ZipResult bad = check(handle)) return remember(bad);
  // A writer that takes no more entries refuses before it opens anything.
  if (ZipResult refused = handle->writer->refusal()) return remember(refused);
  Source source;
  source.file = vesk::platform::openForReading(ToUtf8(path).c_str());
  if (!source.file) return remember(ZipNoFile);
  source.ownsFile = true;
  std::setvbuf(source.file, nullptr, _IOFBF, 1 << 16);
  vesk::platform::FileFacts facts;
  if (ZipResult result = positionedSource(source.file, source, facts)) return remember(result);
  return remember(handle->writer->add(name, source, &facts, false));
}

ZipResult ZipArchiveWriter::AddHandle(ZipWriterHandle* handle, const std::u16string& name, std::FILE* file,
                                      std::uint32_t size) {
  if (ZipResult bad = check(handle)) return remember(bad);
  if (!file) return remember(ZipBadArguments);
  Source source;
  source.file = file;
  if (vesk::platform::streamPosition(file) >= 0) {
    vesk::platform::FileFacts facts;
    if (ZipResult result = positionedSource(file, source, facts)) return remember(result);
    return remember(handle->writer->add(name, source, &facts, false));
  }
  source.sizeKnown = size != 0;
  source.size = size;
  return remember(handle->writer->add(name, source, nullptr, false));
}

ZipResult ZipArchiveWriter::AddMemory(ZipWriterHandle* handle, const std::u16string& name, const void* block,
                                      std::uint32_t size) {
  if (ZipResult bad = check(handle)) return remember(bad);
  if (!block || size == 0) return remember(ZipBadArguments);
  Source source;
  source.memory = static_cast<const unsigned char*>(block);
  source.sizeKnown = true;
  source.size = size;
  return remember(handle->writer->add(name, source, nullptr, false));
}

ZipResult ZipArchiveWriter::AddFolder(ZipWriterHandle* handle, const std::u16string& name) {
  if (ZipResult bad = check(handle)) return remember(bad);
  Source source;
  source.sizeKnown = true;
  source.size = 0;
  return remember(handle->writer->add(name, source, nullptr, true));
}

ZipResult ZipArchiveWriter::GetMemory(ZipWriterHandle* handle, void** block, std::uint32_t* length) {
  if (ZipResult bad = check(handle)) return remember(bad);
  ZipWriterState& writer = *handle->writer;
  if (!writer.isMemory()) return remember(ZipNotMemoryArchive);
  writer.end();
  if (block) *block = writer.memory();
  if (length) *length = writer.written();
  // A block's one way to fail is to be too small, whichever write found it.
  return remember(writer.firstError() == ZipOk ? ZipOk : ZipMemoryTooSmall);
}

ZipResult ZipArchiveWriter::Close(ZipWriterHandle* handle) {
  if (ZipResult bad = check(handle)) return remember(bad);
  ZipResult result = handle->writer->end();
  ZipResult released = handle->writer->release();
  if (result == ZipOk) result = released;
  delete handle;
  return remember(result);
}

std::size_t ZipArchiveWriter::FormatResult(ZipResult code, char16_t* buffer, std::size_t size) {
  if (code == ZipRecent) code = g_recentResult.load(std::memory_order_relaxed);
  std::u16string_view text = resultText(code);
  if (buffer && size > 0) {
    std::size_t n = std::min(text.size(), size - 1);
    std::copy_n(text.data(), n, buffer);
    buffer[n] = u'\0';
  }
  return text.size();
}

}  // namespace meterly
