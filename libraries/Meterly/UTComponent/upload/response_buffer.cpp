#include "response_buffer.h"

#include <algorithm>
#include <cstring>

namespace meterly {

ResponseBuffer::~ResponseBuffer() { Clear(); }

void ResponseBuffer::Clear() {
  while (first_) {
    Block* next = first_->next;
    delete first_;
    first_ = next;
  }
  last_ = nullptr;
  readPosition_ = writePosition_ = count_ = 0;
}

std::size_t ResponseBuffer::Append(const void* bytes, std::size_t n) {
  const unsigned char* from = static_cast<const unsigned char*>(bytes);
  std::size_t left = n;
  while (left > 0) {
    if (!last_ || writePosition_ == kBlockData) {
      Block* block = new Block;
      if (last_)
        last_->next = block;
      else
        first_ = block;
      last_ = block;
      writePosition_ = 0;
    }
    std::size_t piece = std::min(left, kBlockData - writePosition_);
    std::memcpy(last_->data + writePosition_, from, piece);
    writePosition_ += piece;
    from += piece;
    left -= piece;
  }
  count_ += n;
  return n;
}

std::size_t ResponseBuffer::Read(void* destination, std::size_t n) {
  unsigned char* to = static_cast<unsigned char*>(destination);
  std::size_t copied = 0;
  while (copied < n && count_ > 0) {
    std::size_t end = (first_ == last_) ? writePosition_ : kBlockData;
    std::size_t piece = std::min(n - copied, end - readPosition_);
    std::memcpy(to + copied, first_->data + readPosition_, piece);
    readPosition_ += piece;
    copied += piece;
    count_ -= piece;
    if (readPosition_ == end) {
      Block* next = first_->next;
      if (first_ == last_) {
        // Emptied: the next append starts a fresh block.
        delete first_;
        first_ = last_ = nullptr;
        writePosition_ = 0;
      } else {
        delete first_;
        first_ = next;
      }
      readPosition_ = 0;
    }
  }
  return copied;
}

}  // namespace meterly
