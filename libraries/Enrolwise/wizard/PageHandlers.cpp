// Page handler base, the page factory and the URL functions that recognise pages.
#include <Enrolwise/PageHandler.h>
#include <Enrolwise/Wizard.h>

#include <QHash>
#include <QRegExp>

#include "wizard/WizardConstants.h"

namespace vesk::enrolwise {

CPageHandler::~CPageHandler() { delete mpContentController; }

void CPageHandler::setContentController(IContentController* controller) {
  if (controller == mpContentController) return;
  delete mpContentController;
  mpContentController = controller;
}

void CPseudoPage::processDocComplete(QString) {}

void CPseudoPage::processBeforeNavigate(QString, bool& cancel) { cancel = true; }

void CPlainPage::processDocComplete(QString) {}

void CPlainPage::processBeforeNavigate(QString, bool&) {}

QString pageNameFromUrl(const QString& url) {
  QRegExp expression(WizardConstants::PageNamePattern);
  QString result;
  int position = 0;
  while ((position = expression.indexIn(url, position)) != -1) {
    const QString match = expression.cap(1);
    if (match.compare(WizardConstants::PlaceHolderPage, Qt::CaseInsensitive) != 0) result = match;
    position += qMax(1, expression.matchedLength());
  }
  return result;
}

bool isLocalPage(const QString& url) {
  return !url.contains(QLatin1String("https://"), Qt::CaseInsensitive) &&
         !url.contains(QLatin1String("http://"), Qt::CaseInsensitive);
}

QString localeToPageLanguage(const QString& locale) {
  static const QHash<QString, QString> table{
      {"en_US", "en-us"}, {"de_DE", "De"},    {"fr_FR", "Fr"},    {"it_IT", "It"},    {"es_ES", "Es"},
      {"cs_CZ", "Cs"},    {"hu_HU", "Hu"},    {"pl_PL", "Pl"},    {"ru_RU", "Ru"},    {"ja_JP", "Ja"},
      {"ko_KR", "Ko"},    {"zh_TW", "zh-tw"}, {"zh_CN", "zh-cn"}, {"pt_BR", "pt-br"}, {"pt_PT", "pt-pt"},
  };
  return table.value(locale);
}

const WizardDescription& defaultWizardDescription() {
  static const WizardDescription description;
  return description;
}

CPageHandler* createPageHandler(const QString& pageName, const WizardDescription& description) {
  for (const auto& page : description.pages)
    if (page.fileName == pageName && page.handler) return page.handler();
  if (description.defaultHandler) return description.defaultHandler();
  return new CPlainPage;
}

}  // namespace vesk::enrolwise
