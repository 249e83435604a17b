#include "proxy_dialog.h"

#include <platform/credential_prompt.h>

#include "UTUtf8.h"
#include "proxy_dialog_texts.h"

namespace meterly {

CUTProxyDlg::CUTProxyDlg(std::filesystem::path program, std::chrono::milliseconds timeLimit)
    : program_(std::move(program)), timeLimit_(timeLimit) {}

void CUTProxyDlg::SetLocaleText(const std::u16string& locale) {
  if (!locale.empty()) locale_ = locale;
}

int CUTProxyDlg::DoModal() {
  const ProxyDialogTexts& texts = proxyDialogTexts(ToUtf8(locale_));
  vesk::platform::CredentialPrompt prompt;
  prompt.program = program_;
  prompt.texts.caption = ToUtf8(proxyDialogCaption(texts, proxy_));
  prompt.texts.message = ToUtf8(proxy_);
  prompt.texts.userLabel = ToUtf8(texts.userName);
  prompt.texts.passwordLabel = ToUtf8(texts.password);
  prompt.texts.ok = ToUtf8(texts.ok);
  prompt.texts.cancel = ToUtf8(texts.cancel);
  prompt.timeLimit = timeLimit_;
  prompt.stop = shuttingDown_;
  prompt.poll = std::chrono::milliseconds(100);

  const vesk::platform::CredentialPromptAnswer answer = vesk::platform::askForCredentials(prompt);
  auto log = [&](int level, const std::string& text) {
    if (log_) log_(level, text);
  };
  using Outcome = vesk::platform::CredentialPromptOutcome;
  switch (answer.outcome) {
    case Outcome::Entered:
      user_ = FromUtf8Lenient(answer.credentials.user);
      password_ = FromUtf8Lenient(answer.credentials.password);
      return kEndOk;
    case Outcome::TimedOut:
      log(5, "Timeout! User didn't input anything, close the dialog!");
      break;
    case Outcome::Stopped:
      log(5, "Product Shutdown!");
      break;
    case Outcome::NoDisplay:
      log(3, "No display to ask for the proxy credentials on");
      break;
    case Outcome::NotStarted:
      log(1, "The credential prompt could not be started");
      break;
    case Outcome::Cancelled:
      break;
  }
  return kEndCancel;
}

}  // namespace meterly
