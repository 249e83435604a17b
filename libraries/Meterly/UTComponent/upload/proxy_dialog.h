#pragma once
// The proxy-credential dialog of the upload, drawn by the platform layer's
// credential prompt program (the library itself has no user interface).

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

namespace meterly {

class CUTProxyDlg {
 public:
  /// End codes of DoModal().
  static constexpr int kEndOk = 0;
  static constexpr int kEndCancel = 1223;

  /// `program` is the prompt program; `timeLimit` counts from DoModal().
  explicit CUTProxyDlg(std::filesystem::path program,
                       std::chrono::milliseconds timeLimit = std::chrono::seconds(60));

  void SetProxyText(const std::u16string& proxy) { proxy_ = proxy; }
  /// Ignored when `locale` is empty; "Eng" until set.
  void SetLocaleText(const std::u16string& locale);
  /// Asked about once a second while the dialog is up: true ends it.
  void SetShutdownCheck(std::function<bool()> shuttingDown) { shuttingDown_ = std::move(shuttingDown); }
  /// Writes the dialog's log lines.
  void SetLog(std::function<void(int, const std::string&)> log) { log_ = std::move(log); }

  /// Shows the dialog until OK (kEndOk), or Cancel, closing, the time-out,
  /// shutdown or no display (kEndCancel). Blocks the calling thread.
  int DoModal();

  std::u16string GetUserName() const { return user_; }
  std::u16string GetPassword() const { return password_; }

 private:
  std::filesystem::path program_;
  std::chrono::milliseconds timeLimit_;
  std::u16string proxy_;
  std::u16string locale_ = u"Eng";
  std::u16string user_;
  std::u16string password_;
  std::function<bool()> shuttingDown_;
  std::function<void(int, const std::string&)> log_;
};

}  // namespace meterly
