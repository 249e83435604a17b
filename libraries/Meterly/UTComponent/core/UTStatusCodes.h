#pragma once
// The status of the last upload reply, shared by the transcript manager (which
// clears it before each send) and the reply parser (which sets it).

#include <atomic>
#include <cstdint>

namespace meterly {

/// The reply's REQ_STATUS_CODE; 199 means accepted.
extern std::atomic<std::int32_t> REQ_STATUS_CODE;
/// The reply's external dependency status.
extern std::atomic<std::int32_t> EXT_DEP_STATUS_CODE;

}  // namespace meterly
