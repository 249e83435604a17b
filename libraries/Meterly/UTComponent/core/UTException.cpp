#include "core/UTException.h"

#include "util/UTLoggerManager.h"

namespace meterly {

CUTException::CUTException() = default;
CUTException::CUTException(int severity) : severity_(severity) {}
CUTException::CUTException(const WideString& message) : message_(message) {}
CUTException::CUTException(CUTException* cause) : cause_(cause) {}
CUTException::CUTException(int severity, const char16_t* message, CUTException* cause)
    : severity_(severity), message_(message ? message : u""), cause_(cause) {}
CUTException::CUTException(const CUTException& other)
    : CUTObject(other), severity_(other.severity_), message_(other.message_), cause_(other.cause_) {}
CUTException& CUTException::operator=(const CUTException& other) {
  severity_ = other.severity_;
  message_ = other.message_;
  cause_ = other.cause_;
  return *this;
}
CUTException::~CUTException() = default;

void CUTException::SetMessage(const char16_t* message) {
  if (message) message_ = message;
}

void CUTException::SetCause(CUTException* cause) { cause_.reset(cause); }

int SeverityLogLevel(int severity) {
  switch (severity) {
    case UT_SEVERITY_INFO:
      return UT_LOG_INFO;
    case UT_SEVERITY_WARNING:
      return UT_LOG_WARNING;
    case UT_SEVERITY_ERROR:
      return UT_LOG_ERROR;
    default:
      return -1;
  }
}

void LogExceptionChain(const CUTException& exception) {
  try {
    for (const CUTException* e = &exception; e; e = e->GetCause()) {
      int level = SeverityLogLevel(e->GetSeverity());
      if (level > 0) UTLogWide(level, e->GetMessage());
    }
  } catch (...) {
  }
}

}  // namespace meterly
