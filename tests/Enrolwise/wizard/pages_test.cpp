// Recognising pages in URLs, page languages and the page handler factory.
#include <gtest/gtest.h>

#include "qt_print.h"

#include <Enrolwise/PageHandler.h>
#include <Enrolwise/Wizard.h>

using namespace vesk::enrolwise;

// Checks the lookups that turn a URL or locale into what the wizard needs: the page name, whether
// the page is local, the page language and the handler object. They are plain function calls
// compared with expected values; only the factory test builds a WizardDescription to search.
TEST(PageNameFromUrl, FindsTheLastPageNameThatIsNotThePlaceholder) {
  // In the first row the placeholder is skipped and the name in the query found. A digit is not
  // part of a name, so Page2Details.html yields Details.html, and the all-lowercase abcde.html
  // yields nothing.
  struct Case {
    const char* url;
    const char* name;
  } cases[] = {
      {"file:///r/Webdepot/EWPlaceHolder.html?page=EWQuit.html", "EWQuit.html"},
      {"file:///r/Webdepot/EWPlaceHolder.html", ""},
      {"file:///r/Webdepot/Page2Details.html", "Details.html"},
      {"file:///r/Webdepot/abcde.html", ""},
      {"file:///r/Webdepot/Welcome.html?p=%2ftmp%2fEWab", "Welcome.html"},
      {"http://h/Other_Page.html#x", "Other_Page.html"},
      {"no page here", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(pageNameFromUrl(QString::fromLatin1(c.url)), QString::fromLatin1(c.name)) << c.url;
}

TEST(IsLocalPage, WebAddressesInAnyCaseAreRemote) {
  EXPECT_FALSE(isLocalPage(QStringLiteral("HTTP://HOST/x.html")));
  EXPECT_FALSE(isLocalPage(QStringLiteral("https://host/")));
  EXPECT_TRUE(isLocalPage(QStringLiteral("file:///r/Webdepot/Welcome.html")));
}

TEST(LocaleToPageLanguage, MatchesExactlyAndKeepsMixedCase) {
  EXPECT_EQ(localeToPageLanguage(QStringLiteral("de_DE")), QStringLiteral("De"));
  EXPECT_EQ(localeToPageLanguage(QStringLiteral("pt_BR")), QStringLiteral("pt-br"));
  // A locale in the wrong case is treated like an unlisted one: both give an empty text.
  EXPECT_EQ(localeToPageLanguage(QStringLiteral("DE_de")), QString());
  EXPECT_EQ(localeToPageLanguage(QStringLiteral("nl_NL")), QString());
}

namespace {
// Empty types whose only use is to be told apart by dynamic_cast.
struct First : CPlainPage {};
struct Second : CPlainPage {};
struct Fallback : CPlainPage {};
}  // namespace

TEST(CreatePageHandler, TakesTheFirstExactMatchElseTheDefault) {
  WizardDescription description;
  // One.html is listed twice with different handlers, so getting First proves that the earlier
  // entry wins.
  description.pages = {{QStringLiteral("One.html"), [] { return new First; }},
                       {QStringLiteral("One.html"), [] { return new Second; }},
                       {QStringLiteral("Two.html"), [] { return new Second; }}};
  description.defaultHandler = [] { return new Fallback; };
  struct Case {
    const char* page;
    // The lambdas capture nothing and therefore convert to this plain function pointer. The
    // lower-case one.html must reach Fallback, as names match by exact case.
    bool (*is)(CPageHandler*);
  } cases[] = {
      {"One.html", [](CPageHandler* h) { return dynamic_cast<First*>(h) != nullptr; }},
      {"Two.html", [](CPageHandler* h) { return dynamic_cast<Second*>(h) != nullptr; }},
      {"one.html", [](CPageHandler* h) { return dynamic_cast<Fallback*>(h) != nullptr; }},
  };
  for (const auto& c : cases) {
    // The factory's handler comes from new, so the test takes ownership and deletes it after each
    // row.
    std::unique_ptr<CPageHandler> handler(createPageHandler(QString::fromLatin1(c.page), description));
    EXPECT_TRUE(c.is(handler.get())) << c.page;
  }
  std::unique_ptr<CPageHandler> plain(
      createPageHandler(QStringLiteral("X.html"), defaultWizardDescription()));
  EXPECT_NE(dynamic_cast<CPlainPage*>(plain.get()), nullptr);
}
