#pragma once
// The upload layer's exception: raised and caught inside the HTTP sender's send.

#include "core/UTException.h"

namespace meterly {

class CUTCommException : public CUTException {
 public:
  CUTCommException(const WideString& message, int severity)
      : CUTException(severity, message.c_str(), nullptr) {}
  ~CUTCommException() override = default;
};

}  // namespace meterly
