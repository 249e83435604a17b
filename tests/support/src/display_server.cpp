#include <testbench/display_server.h>
#include <testbench/environment.h>

#include <cstdlib>
#include <stdexcept>

namespace vesk::testbench {
namespace {

// The run folder holding the log goes when the test ends, so a failure
// carries the log's text itself.
std::string failure(const std::string& what, const std::filesystem::path& log) {
  std::string text;
  try {
    text = readFile(log);
  } catch (const std::exception&) {
    text = "(no log)";
  }
  return what + "; " + log.string() + ":\n" + text;
}

}  // namespace

DisplayServer::DisplayServer() {
  const auto folder = TestHome::makeTempDir("display");
  ChildProcess::Options xvfbOptions;
  xvfbOptions.pipeStdout = true;  // -displayfd 1 writes the display number there
  xvfbOptions.stderrFile = (folder / "xvfb.log").string();
  // Only the abstract socket. The socket folder in /tmp is the machine's: a
  // server there would unlink the socket of the machine's display, or of
  // another test's server, with the same number (in the private network every
  // server is display 0).
  std::vector<std::string> xvfb{"Xvfb",      "-displayfd", "1",       "-noreset", "-nolisten",   "tcp",
                                "-nolisten", "unix",       "-screen", "0",        "1280x1024x24"};
  xvfb_ = std::make_unique<ChildProcess>(xvfb, xvfbOptions);
  auto number = xvfb_->readLine(Milliseconds(15000));
  if (!number || number->empty())
    throw std::runtime_error(failure("Xvfb did not start", xvfbOptions.stderrFile));
  display_ = ":" + *number;

  if (const char* previous = std::getenv("DISPLAY")) {
    hadPrevious_ = true;
    previous_ = previous;
  }
  ::setenv("DISPLAY", display_.c_str(), 1);

  ChildProcess::Options wmOptions;
  wmOptions.stderrFile = (folder / "openbox.log").string();
  wmOptions.stdoutFile = wmOptions.stderrFile;
  windowManager_ =
      std::make_unique<ChildProcess>(std::vector<std::string>{"openbox", "--sm-disable"}, wmOptions);
  // A window manager that follows EWMH announces itself on the root window.
  bool managed = waitUntil(
      [&] {
        auto result = runProgram({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, Milliseconds(5000));
        return result.succeeded() && result.out.find("window id") != std::string::npos;
      },
      Milliseconds(15000), Milliseconds(50));
  if (!managed) throw std::runtime_error(failure("openbox did not start", wmOptions.stderrFile));
  // openbox announces itself before it manages new windows: a window mapped in
  // between would stay unframed. Wait until a probe window of our own is framed.
  if (!waitForManagedProbe(folder))
    throw std::runtime_error(failure("openbox does not manage windows", wmOptions.stderrFile));
}

bool DisplayServer::waitForManagedProbe(const std::filesystem::path& folder) {
  // A probe mapped in that gap stays unframed too, so each probe gets a short
  // while and is then replaced by a new one.
  const std::string title = "vesk-display-probe";
  ChildProcess::Options options;
  options.stderrFile = (folder / "probe.log").string();
  options.stdoutFile = options.stderrFile;
  for (int attempt = 0; attempt < 10; ++attempt) {
    ChildProcess probe({"xmessage", "-title", title, "-name", title, "ready"}, options);
    const bool framed = waitUntil(
        [&] {
          auto result = runProgram({"xprop", "-name", title, "_NET_FRAME_EXTENTS"}, Milliseconds(5000));
          return result.succeeded() && result.out.find(" = ") != std::string::npos;
        },
        Milliseconds(2000), Milliseconds(25));
    if (framed) return true;
  }
  return false;
}

DisplayServer::~DisplayServer() {
  windowManager_.reset();
  xvfb_.reset();
  if (hadPrevious_) {
    ::setenv("DISPLAY", previous_.c_str(), 1);
  } else {
    ::unsetenv("DISPLAY");
  }
}

bool DisplayServer::screenshot(const std::filesystem::path& path) const {
  return runProgram({"import", "-display", display_, "-window", "root", path.string()}).succeeded();
}

}  // namespace vesk::testbench
