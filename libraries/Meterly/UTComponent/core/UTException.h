#pragma once
// The usage library's exception: a severity, a message and an optional cause.
// It never leaves the library: the send cycle, the sender, the serializer and
// the transcript manager catch it.

#include <Meterly/Meterly.h>

#include <memory>

#include "util/UTUtilities.h"

namespace meterly {

enum UTSeverity : int { UT_SEVERITY_INFO = 0, UT_SEVERITY_WARNING = 1, UT_SEVERITY_ERROR = 2 };

class CUTException : public CUTObject {
 public:
  CUTException();  ///< severity 2, empty message, no cause
  explicit CUTException(int severity);
  explicit CUTException(const WideString& message);  ///< severity 2
  explicit CUTException(CUTException* cause);        ///< takes ownership of `cause`; severity 2
  /// `message` may be null (empty message); takes ownership of `cause` (may be null).
  CUTException(int severity, const char16_t* message, CUTException* cause);
  CUTException(const CUTException& other);  ///< shares the cause
  CUTException& operator=(const CUTException& other);
  ~CUTException() override;

  const WideString& GetMessage() const { return message_; }
  CUTException* GetCause() const { return cause_.get(); }
  /// Null leaves the message unchanged.
  void SetMessage(const char16_t* message);
  void SetMessage(const WideString& message) { message_ = message; }
  /// Takes ownership of `cause`, releasing the previous one.
  void SetCause(CUTException* cause);
  int GetSeverity() const { return severity_; }
  void SetSeverity(int severity) { severity_ = severity; }

 private:
  int severity_ = UT_SEVERITY_ERROR;
  WideString message_;
  std::shared_ptr<CUTException> cause_;
};

/// The log level of a severity: 0 gives 3, 1 gives 2, 2 gives 1; -1 (not logged) otherwise.
int SeverityLogLevel(int severity);

/// Logs the exception's message and then each cause's, at their severities' levels.
void LogExceptionChain(const CUTException& exception);

}  // namespace meterly
