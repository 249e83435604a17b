// vesk-enrol: a C++ host that runs a short enrolment wizard and checks what
// the user types before the wizard moves on.
//
// The pages live in pages/<locale>/Webdepot/. Register.html holds a form
// "register" with the fields "name" and "email"; its handler checks them with
// the library's validators when the user goes on, shows what is wrong on the
// page and keeps the user there until both are right. Finish.html greets the
// user by name; its button ends the wizard through the EWQuit.html command.
#include <Enrolwise/Enrolwise.h>
#include <Enrolwise/PageHandler.h>
#include <Enrolwise/PortalWnd.h>
#include <Enrolwise/Validators.h>
#include <Enrolwise/Wizard.h>

#include <QApplication>

#include <cstdio>

#include <platform/display.h>
#include "qt_command_line.h"

using namespace vesk::enrolwise;

namespace {

struct Enrolment {
  QString name, email;
};

// Shows the page's title in the window's caption and hands the wizard to the
// handler that the description names for the next local page (the library
// installs it once this call has returned).
class DescribedPage : public CPlainPage {
 public:
  explicit DescribedPage(const WizardDescription& description) : description_(description) {}
  void processDocComplete(QString) override {
    QString title;
    mpContentController->pageTitle(title);
    mpCPortalWnd->setWindowCaption(title);
  }
  void processBeforeNavigate(QString url, bool&) override {
    const QString next = pageNameFromUrl(url);
    if (isLocalPage(url) && !next.isEmpty()) redirectPage = createPageHandler(next, description_);
  }

 private:
  const WizardDescription& description_;
};

class FinishPage : public DescribedPage {
 public:
  FinishPage(const WizardDescription& description, const Enrolment& enrolment)
      : DescribedPage(description), enrolment_(enrolment) {}
  void processDocComplete(QString url) override {
    DescribedPage::processDocComplete(url);
    mpContentController->setInnerText(QString(), QStringLiteral("greeting"),
                                      QStringLiteral("Welcome aboard, %1.").arg(enrolment_.name));
    // The page reads well without an address; with one it names it.
    if (!enrolment_.email.isEmpty()) {
      mpContentController->setInnerText(QString(), QStringLiteral("address"), enrolment_.email);
      mpContentController->setStyleText(QString(), QStringLiteral("owner"),
                                        QStringLiteral("display: inline"));
    }
  }

 private:
  const Enrolment& enrolment_;
};

class RegisterPage : public DescribedPage {
 public:
  RegisterPage(const WizardDescription& description, Enrolment& enrolment)
      : DescribedPage(description), enrolment_(enrolment) {}
  void processBeforeNavigate(QString url, bool& cancel) override {
    if (pageNameFromUrl(url) != QLatin1String("Finish.html")) {  // back or cancel
      DescribedPage::processBeforeNavigate(url, cancel);
      return;
    }
    const QString form = QStringLiteral("register");
    enrolment_.name = mpContentController->getElementValue(form, QStringLiteral("name"), 0).trimmed();
    enrolment_.email = mpContentController->getElementValue(form, QStringLiteral("email"), 0).trimmed();
    const bool nameOk = validators::isValidName(enrolment_.name);
    const bool emailOk = validators::isValidEmail(enrolment_.email);
    showProblem(QStringLiteral("nameProblem"), !nameOk);
    showProblem(QStringLiteral("emailProblem"), !emailOk);
    if (!nameOk || !emailOk) {
      cancel = true;
      return;
    }
    DescribedPage::processBeforeNavigate(url, cancel);
  }

 private:
  void showProblem(const QString& id, bool shown) {
    mpContentController->setStyleText(
        QString(), id, shown ? QStringLiteral("display: block") : QStringLiteral("display: none"));
  }
  Enrolment& enrolment_;
};

void usage(FILE* out) {
  std::fputs(
      "usage: vesk-enrol [--resources FOLDER] [--start PAGE] [--timeout SECONDS]\n"
      "Runs a short enrolment wizard whose page handler checks the form, then prints\n"
      "the run's result code (\"result N\", 0 when finished) and what was entered\n"
      "(\"enrolled NAME <EMAIL>\"). FOLDER holds the pages for one locale (its\n"
      "Webdepot/ folder); PAGE is the first page (default Welcome.html); SECONDS is how\n"
      "long a remote page may take to load (default 45). -h, --help prints this text;\n"
      "--version prints the version.\n",
      out);
}

}  // namespace

int main(int argc, char** argv) {
  const char* const program = "vesk-enrol";
  QCommandLineParser parser;
  const QCommandLineOption resourcesOption(QStringLiteral("resources"), QString(), QStringLiteral("FOLDER"));
  const QCommandLineOption startOption(QStringLiteral("start"), QString(), QStringLiteral("PAGE"),
                                       QStringLiteral("Welcome.html"));
  const QCommandLineOption timeoutOption(QStringLiteral("timeout"), QString(), QStringLiteral("SECONDS"));
  parser.addOptions({resourcesOption, startOption, timeoutOption});
  vesk::examples::parseCommandLine(parser, program, argc, argv, usage);
  const QString folder = parser.value(resourcesOption), first = parser.value(startOption);
  QString timeout;
  if (parser.isSet(timeoutOption))
    timeout = QString::number(
        vesk::examples::numberValue(program, "--timeout", qPrintable(parser.value(timeoutOption)), 1, 3600));
  if (!vesk::platform::guiDisplayAvailable()) {
    std::fputs("vesk-enrol: no display to show the wizard on\n", stderr);
    return 1;
  }
  vesk::examples::ApplicationArguments arguments(argv[0]);
  QApplication application(arguments.argc(), arguments.argv());

  Enrolment enrolment;
  WizardDescription description = defaultWizardDescription();
  const WizardDescription& pages = description;
  description.pages = {
      {QStringLiteral("Register.html"), [&] { return new RegisterPage(pages, enrolment); }},
      {QStringLiteral("Finish.html"), [&] { return new FinishPage(pages, enrolment); }},
  };
  description.defaultHandler = [&] { return new DescribedPage(pages); };
  description.closeTable.insert(QStringLiteral("Finish.html"), 1);  // closing the last page finishes
  description.connectTimeout = timeout;

  void* instance = EWCreateInstance();
  if (!instance) return 1;
  if (!folder.isEmpty())
    EWSetResourceLocation(instance, reinterpret_cast<const char16_t*>(folder.utf16()), -1);
  const int result =
      RunWizard(instance, first, createPageHandler(pageNameFromUrl(first), description), description);
  EWReleaseInstance(instance);

  std::printf("result %d\n", result);
  if (result == WizardFinished)
    std::printf("enrolled %s <%s>\n", qPrintable(enrolment.name), qPrintable(enrolment.email));
  return result == WizardFinished ? 0 : 1;
}
