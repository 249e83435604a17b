#pragma once
// A credential prompt for a library without a user interface of its own: a
// small program draws the window; the answer comes back through a pipe, never
// through arguments, the environment or a file.

#include <platform/proxy_config.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

namespace vesk::platform {

/// The texts of the window, UTF-8, shown as they are.
struct CredentialPromptTexts {
  std::string caption;
  std::string message;  ///< e.g. the proxy's address
  std::string userLabel;
  std::string passwordLabel;
  std::string ok;
  std::string cancel;
};

enum class CredentialPromptOutcome {
  Entered,     ///< OK was pressed; `credentials` holds what was typed (either may be empty)
  Cancelled,   ///< Cancel, Escape, the window closed, or the program ended without an answer
  TimedOut,    ///< no answer within the time limit; the window was closed
  Stopped,     ///< `stop` said so; the window was closed
  NoDisplay,   ///< there is no display to show a window on
  NotStarted,  ///< the program is missing or could not be started
};

struct CredentialPromptAnswer {
  CredentialPromptOutcome outcome = CredentialPromptOutcome::NotStarted;
  ProxyCredentials credentials;
};

struct CredentialPrompt {
  std::filesystem::path program;  ///< see credentialPromptProgram()
  CredentialPromptTexts texts;
  std::chrono::milliseconds timeLimit{60000};
  /// Asked every `poll` while the window is up; true closes it.
  std::function<bool()> stop;
  std::chrono::milliseconds poll{100};
};

/// Shows the window and blocks the calling thread until it is answered,
/// closed, timed out or stopped. A program that checkFileTrust() does not
/// trust is not started (NotStarted). The window ends when this process ends, in
/// whatever way. Thread-safe; does not throw.
CredentialPromptAnswer askForCredentials(const CredentialPrompt& prompt);

/// The prompt program installed with the module that contains this code:
/// <prefix>/libexec/vesk/vesk-credential-prompt, where <prefix> is
/// installationPrefixFor() the module and libexec is the build's
/// CMAKE_INSTALL_LIBEXECDIR.
std::filesystem::path credentialPromptProgram();

/// Pure part of credentialPromptProgram().
std::filesystem::path credentialPromptProgramFor(const std::filesystem::path& modulePath);

/// Longest text the program is given, in bytes; a longer one is cut.
inline constexpr std::size_t kCredentialPromptTextLimit = 4096;

/// What the program reads first on its standard input: the six texts in the
/// order of CredentialPromptTexts, each UTF-8 and ended by a NUL (a NUL inside
/// a text ends it early). The program gets no arguments, so no text can be
/// taken for an option of its toolkit. The answer goes to descriptor 3, and
/// end of file on standard input afterwards means the host is gone.
std::string credentialPromptInput(const CredentialPromptTexts& texts);

/// The answer as the program writes it: "OK", NUL, user, NUL, password, NUL;
/// or "CANCEL", NUL. Anything else is Cancelled.
CredentialPromptAnswer parseCredentialPromptAnswer(const std::string& bytes);

}  // namespace vesk::platform
