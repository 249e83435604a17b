// vesk-signin: signs a user in to the account service in the sign-in window
// and prints the identity GUID ("guid ...") or the error code ("error N").
//
// The account service, the consumer key and its enciphered secret come from
// the deployment settings (VESK_ACCOUNT_SERVICE_URL, VESK_CONSUMER_KEY, ...).

#include <veskQ7Services/veskQ7Services.h>

#include <QApplication>

#include <climits>
#include <cstdio>

#include <platform/display.h>
#include "qt_command_line.h"

namespace {

void usage(FILE* out) {
  std::fputs(
      "usage: vesk-signin [--product-line CODE] [--serial NUMBER] [--locale NAME]\n"
      "                   [--title TEXT] [--connecting TEXT] [--parent PID]\n"
      "Signs a user in to the account service in the sign-in window and prints\n"
      "\"guid GUID\" (exit status 0) or \"error CODE\" (exit status 1). CODE and NUMBER\n"
      "are sent with the request; NAME is the window's locale (default en_US); the\n"
      "TEXTs are the window's title and the line under its loading animation; PID is\n"
      "the process whose foreground window the window follows. -h, --help prints this\n"
      "text; --version prints the version.\n",
      out);
}

}  // namespace

int main(int argc, char** argv) {
  const char* const program = "vesk-signin";
  QCommandLineParser parser;
  auto valued = [&](const char* name) {
    QCommandLineOption option(QString::fromLatin1(name));
    option.setValueName(QStringLiteral("VALUE"));
    parser.addOption(option);
    return option;
  };
  const QCommandLineOption productOption = valued("product-line"), serialOption = valued("serial"),
                           localeOption = valued("locale"), titleOption = valued("title"),
                           connectingOption = valued("connecting"), parentOption = valued("parent");
  // Read before the window system is opened: --help needs no display.
  vesk::examples::parseCommandLine(parser, program, argc, argv, usage);
  long parent = 0;
  if (parser.isSet(parentOption))
    parent =
        vesk::examples::numberValue(program, "--parent", qPrintable(parser.value(parentOption)), 1, INT_MAX);
  const QString product = parser.value(productOption), serial = parser.value(serialOption),
                locale = parser.value(localeOption), title = parser.value(titleOption),
                connecting = parser.value(connectingOption);
  if (!vesk::platform::guiDisplayAvailable()) {
    std::fputs("vesk-signin: no display to show the sign-in window on\n", stderr);
    return 1;
  }
  vesk::examples::ApplicationArguments arguments(argv[0]);
  QApplication application(arguments.argc(), arguments.argv());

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
