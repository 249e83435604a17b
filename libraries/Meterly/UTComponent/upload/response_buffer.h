#pragma once
// First-in, first-out byte queue of fixed-size blocks: the reply bytes of one
// transfer, as libcurl hands them over.

#include <cstddef>
#include <memory>

namespace meterly {

class ResponseBuffer {
 public:
  static constexpr std::size_t kBlockData = 2040;

  ResponseBuffer() = default;
  ~ResponseBuffer();
  ResponseBuffer(const ResponseBuffer&) = delete;
  ResponseBuffer& operator=(const ResponseBuffer&) = delete;

  /// Copies `n` bytes in at the end; returns `n`.
  std::size_t Append(const void* bytes, std::size_t n);
  /// Copies at most `n` bytes out from the front and drops them; returns how many.
  std::size_t Read(void* destination, std::size_t n);
  /// Drops every byte held.
  void Clear();
  std::size_t Size() const { return count_; }

 private:
  struct Block {
    unsigned char data[kBlockData];
    Block* next = nullptr;
  };
  Block* first_ = nullptr;
  Block* last_ = nullptr;
  std::size_t readPosition_ = 0;
  std::size_t writePosition_ = 0;
  std::size_t count_ = 0;
};

}  // namespace meterly
