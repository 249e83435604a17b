// vesk-signin: signs a user in to the account service in the sign-in window
// and prints the identity GUID ("guid ...") or the error code ("error N").
//
// The account service, the consumer key and its enciphered secret come from
// the deployment settings (VESK_ACCOUNT_SERVICE_URL, VESK_CONSUMER_KEY, ...).

#include <veskQ7Services/veskQ7Services.h>

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>
#include <cstring>
#include <memory>

int main(int argc, char** argv) {
  // The help text needs no display: it is given before the window system is opened.
  bool help = false;
  for (int i = 1; i < argc; ++i)
    help = help || !std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h");
  std::unique_ptr<QCoreApplication> application(help ? new QCoreApplication(argc, argv)
                                                     : new QApplication(argc, argv));
  QCommandLineParser parser;
  parser.setApplicationDescription(
      "Signs a user in to the account service and prints \"guid GUID\" (exit code 0) or \"error CODE\" "
      "(exit code 1).");
  parser.addHelpOption();
  const QCommandLineOption product({"p", "product-line"}, "Product line code sent with the request.", "code");
  const QCommandLineOption serial({"s", "serial"}, "Serial number sent with the request.", "number");
  const QCommandLineOption locale({"l", "locale"}, "Locale of the window, e.g. de_DE (default en_US).",
                                  "locale");
  const QCommandLineOption title({"t", "title"}, "Title of the sign-in window.", "text");
  const QCommandLineOption connecting({"c", "connecting"}, "Text under the loading animation.", "text");
  const QCommandLineOption parent("parent-pid", "Process whose foreground window the window follows.", "pid");
  parser.addOptions({product, serial, locale, title, connecting, parent});
  parser.process(*application);

  veskQ7Services signIn;
  signIn.setProductLineCode(parser.value(product));
  signIn.setSerialNumber(parser.value(serial));
  signIn.setWindowsTitle(parser.value(title));
  signIn.setConnectingLabel(parser.value(connecting));
  if (parser.isSet(locale)) signIn.setLocale(parser.value(locale));
  if (parser.isSet(parent)) signIn.setParentPID(parser.value(parent).toLong());

  if (signIn.startAutentification()) {
    std::printf("guid %s\n", qPrintable(signIn.GetOrduGuidString()));
    return 0;
  }
  std::printf("error %d\n", static_cast<int>(signIn.GetErrorCode()));
  return 1;
}
