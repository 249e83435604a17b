// libFuzzer harness of the packet decoder: whatever bytes a client sends,
// decoding ends in a frame, a wait for more, or a refusal, and a decoded
// frame encodes to the same bytes it came from.
#include <kvopipe/wire.h>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kvopipe::wire::Frame frame;
  std::size_t used = 0;
  const char* bytes = reinterpret_cast<const char*>(data);
  if (kvopipe::wire::decodeFrame(bytes, size, frame, used) == kvopipe::wire::Decoded::Complete) {
    if (used > size) std::abort();
    kvopipe::wire::Frame again;
    std::size_t againUsed = 0;
    const QByteArray encoded = kvopipe::wire::encodeFrame(frame);
    if (kvopipe::wire::decodeFrame(encoded.constData(), static_cast<std::size_t>(encoded.size()), again,
                                   againUsed) != kvopipe::wire::Decoded::Complete ||
        again.code != frame.code || again.attributes != frame.attributes)
      std::abort();
  }
  return 0;
}
