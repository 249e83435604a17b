// vesk-signin: signs a user in to the account service in the sign-in window
// and prints the identity GUID ("guid ...") or the error code ("error N").
//
// The account service, the consumer key and its enciphered secret come from
// the deployment settings (VESK_ACCOUNT_SERVICE_URL, VESK_CONSUMER_KEY, ...).

#include <veskQ7Services/veskQ7Services.h>

#include <QApplication>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <platform/display.h>
#include "command_line.h"

namespace {

void usage(FILE* out) {
  std::fputs(
      "usage: vesk-signin [--product-line CODE] [--serial NUMBER] [--locale NAME]\n"
      "                   [--title TEXT] [--connecting TEXT] [--parent PID]\n"
      "Signs a user in to the account service in the sign-in window and prints\n"
      "\"guid GUID\" (exit status 0) or \"error CODE\" (exit status 1). CODE and NUMBER\n"
      "are sent with the request; NAME is the window's locale (default en_US); the\n"
      "TEXTs are the window's title and the line under its loading animation; PID is\n"
      "the process whose foreground window the window follows. --version prints the\n"
      "version.\n",
      out);
}

}  // namespace

int main(int argc, char** argv) {
  QString product, serial, locale, title, connecting;
  long parent = 0;
  const char* const program = "vesk-signin";
  using vesk::examples::optionValue;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      usage(stdout);  // before the window system is opened: needs no display
      return 0;
    } else if (vesk::examples::isVersion(program, argv[i])) {
      return 0;
    } else if (std::strcmp(argv[i], "--product-line") == 0) {
      product = QString::fromLocal8Bit(optionValue(program, argc, argv, i));
    } else if (std::strcmp(argv[i], "--serial") == 0) {
      serial = QString::fromLocal8Bit(optionValue(program, argc, argv, i));
    } else if (std::strcmp(argv[i], "--locale") == 0) {
      locale = QString::fromLocal8Bit(optionValue(program, argc, argv, i));
    } else if (std::strcmp(argv[i], "--title") == 0) {
      title = QString::fromLocal8Bit(optionValue(program, argc, argv, i));
    } else if (std::strcmp(argv[i], "--connecting") == 0) {
      connecting = QString::fromLocal8Bit(optionValue(program, argc, argv, i));
    } else if (std::strcmp(argv[i], "--parent") == 0) {
      parent =
          vesk::examples::numberValue(program, "--parent", optionValue(program, argc, argv, i), 1, INT_MAX);
    } else {
      vesk::examples::unknownOption(program, argv[i]);
    }
  }
  if (!vesk::platform::guiDisplayAvailable()) {
    std::fputs("vesk-signin: no display to show the sign-in window on\n", stderr);
    return 1;
  }
  QApplication application(argc, argv);

  veskQ7Services signIn;
  signIn.setProductLineCode(product);
  signIn.setSerialNumber(serial);
  signIn.setWindowsTitle(title);
  signIn.setConnectingLabel(connecting);
  if (!locale.isEmpty()) signIn.setLocale(locale);
  if (parent > 0) signIn.setParentPID(parent);

  if (signIn.startAutentification()) {
    std::printf("guid %s\n", qPrintable(signIn.GetOrduGuidString()));
    return 0;
  }
  std::printf("error %d\n", static_cast<int>(signIn.GetErrorCode()));
  return 1;
}
