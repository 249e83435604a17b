// The privacy-policy consent of the "vesk" facility and its internet check.
#include <kvohost/facilities.h>
#include <kvohost/kvohost.h>

#include "decisions.h"
#include "form_steps.h"
#include "locale_translator.h"

#include <kvobase/dictionary.h>
#include <kvoui/dialog.h>
#include <kvoui/widgets.h>
#include <platform/ping.h>
#include <platform/settings.h>
#include <veskutil/veskutil.h>

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QUrl>

namespace {

/// The picture a client named, or a null image when there is none, or when
/// the file is not a picture of the size a banner is: the image readers are
/// asked only once its header says so, so a file that claims a huge size
/// never makes the host set aside memory for it.
QImage readClientPicture(const QString& path) {
  constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;
  constexpr int kMaxSide = 4096;
  const QFileInfo file(path);
  if (path.isEmpty() || !file.isFile() || file.size() > kMaxFileBytes) return {};
  QImageReader reader(path);
  const QByteArray format = reader.format();
  if (format != "png" && format != "jpeg" && format != "bmp" && format != "gif") return {};
  const QSize size = reader.size();
  if (!size.isValid() || size.width() > kMaxSide || size.height() > kMaxSide) return {};
  return reader.read();
}

/// Shows the client's picture at `path` in the label `child`, or the built-in
/// one when there is no such file. The built-in pictures hold no words: the
/// form's own translated `caption` stands over them. A client's picture
/// brings its own.
void showPicture(KVOUIElement* element, const QString& child, const QString& caption, const QString& path,
                 const QString& builtIn) {
  const QImage picture = readClientPicture(path);
  const bool own = !picture.isNull();
  element->setChildProperty(child, "pixmap", own ? QPixmap::fromImage(picture) : QPixmap(builtIn));
  element->setChildProperty(child, "scaledContents", true);
  if (own) element->hideChild(caption);
}

}  // namespace

KVOSTATUS KVOVeskQtFacility::PrivacyPolicyDialog(KVOPipeSession* session, KVOPipePacket* request,
                                                 KVOPipePacket*) {
  request->setAttribute(QStringLiteral("selector"), QStringLiteral("PrivacyPolicyConsent"), false);
  auto list = KVORef<KVODictionaryList>::adopt(application_->dictionaryListForRequest(request, this));
  KVODictionaryBase* holder = nullptr;
  const QString licenseName = list->search(QStringLiteral("license_name"), &holder).asString();
  if (!licenseName.isEmpty() && holder) holder->set(QStringLiteral("caption"), licenseName);

  KVOUIDialog* dialog = KVOUIDialog::create(QStringLiteral("vesk_PrivacyPolicyDialog"),
                                            list->search(QStringLiteral("locale")).asString(), nullptr);
  if (!dialog) return KVOSTATUS_FAILED;
  dialog->setWindowFlags(dialog->windowFlags() & ~Qt::WindowContextHelpButtonHint);
  connect(dialog, &KVOUIDialog::respondClosed, this,
          qOverload<KVOPipeFacilityInvocationContext*, int>(&KVOVeskQtBaseFacility::respondClosed));
  KVOUIElement* element = kvohost::wireDialog(application_, dialog, session, request, this, list.get());
  if (!element) return KVOSTATUS_FAILED;

  showPicture(element, QStringLiteral("productBranding"), QStringLiteral("brandTagline"),
              list->search(QStringLiteral("product_branding_image_pathname")).asString(),
              QStringLiteral(":/images/product_branding.png"));
  showPicture(element, QStringLiteral("heroImage"), QStringLiteral("heroHeadline"),
              list->search(QStringLiteral("hero_image_pathname")).asString(),
              QStringLiteral(":/images/hero_image.png"));
  if (auto* message = qobject_cast<KVOHyperlinkLabel*>(element->child(QStringLiteral("message")))) {
    connect(message, &KVOHyperlinkLabel::checkInternetConnection, this,
            &KVOVeskQtFacility::checkInternetConnection);
    connect(message, &KVOHyperlinkLabel::internetNotConnected, this,
            &KVOVeskQtFacility::internetInaccessible);
  }
  if (QWidget* agree = element->child(QStringLiteral("agreeCheckbox"))) agree->setFocus();
  element->bringToFront();
  return KVOSTATUS_DEFERRED;
}

void KVOVeskQtFacility::accept_clicked(KVOPipeFacilityInvocationContext* context) {
  closeAndRespond(context, selectionYes);
}

void KVOVeskQtFacility::decline_clicked(KVOPipeFacilityInvocationContext* context) {
  closeAndRespond(context, selectionNo);
}

void KVOVeskQtFacility::checkInternetConnection(bool& connected) {
  using vesk::platform::Setting;
  connected = isHostReachable(QString::fromStdString(vesk::platform::setting(Setting::KVO_PROBE_ADDRESS))) ||
              isHostReachable(QString::fromStdString(vesk::platform::setting(Setting::KVO_PROBE_HOST)));
}

bool KVOVeskQtFacility::isHostReachable(const QString& host) const {
  if (host.isEmpty()) return false;
  const vesk::platform::PingResult result =
      vesk::platform::ping(host.toStdString(), std::chrono::seconds(30));
  return kvohost::pingShowsReply(QString::fromStdString(result.output));
}

void KVOVeskQtFacility::internetInaccessible(const QString& link) {
  KVOUIElement* consent = KVOUIElement::elementFromChild(sender());
  KVOPipeFacilityInvocationContext* context = consent ? consent->context() : nullptr;
  KVODictionaryList* list = context ? context->dictionaryList() : nullptr;
  if (!list) return;
  const QString locale = list->search(QStringLiteral("locale")).asString();
  kvohost::LocaleTranslatorScope translation(QStringLiteral("kvohost.qm"), locale);
  const QTranslator* translator = translation.translator();

  if (link == list->interpolateString(QStringLiteral("%{export_compliance_link}"), translator) ||
      link == list->interpolateString(QStringLiteral("%{privacy_link}"), translator)) {
    const QString page = list->interpolateString(QStringLiteral("%{local_policy_link}"), translator);
    if (!kvohost::isSafePageName(page)) {
      if (!page.isEmpty())
        KVOBase::logError(QStringLiteral("privacy policy: refused page name \"%1\"").arg(page));
      return;
    }
    const QString folder = QString::fromStdString(
        VeskUtil::getVeskFileLocation(VeskUtil::kWebContent, TStr(locale.toUtf8().toStdString())).toUtf8());
    if (folder.isEmpty()) return;
    const QString path = folder + QStringLiteral("Webdepot") + QDir::separator() + page;
    QDesktopServices::openUrl(QUrl(QUrl::fromLocalFile(path).toString()));
    return;
  }

  KVOUIDialog* dialog =
      KVOUIDialog::create(QStringLiteral("vesk_InternetConnectionReqDlg"), locale, context->widget());
  if (!dialog) return;
  dialog->setWindowFlags(dialog->windowFlags() & ~Qt::WindowContextHelpButtonHint);
  dialog->setWindowModality(Qt::WindowModal);
  KVOUIElement* element =
      kvohost::wireDialog(application_, dialog, context->session(), context->request(), this, list);
  if (!element) return;
  // Nothing answers this dialog; closing it must not answer the consent request either.
  element->setClosing(true);
  dialog->setWindowTitle(QStringLiteral("%{icr_caption}"));
  kvohost::showIcon(element, QStringLiteral("icon"), iconNameFromString(QStringLiteral("icr_icon"), list));
  if (auto* text = qobject_cast<QLabel*>(element->child(QStringLiteral("conditionalText"))))
    text->setText(list->interpolateString(QStringLiteral("%{icr_detail}"), translator)
                      .arg(QStringLiteral("%{icr_policy_type_export_compliance}"),
                           QStringLiteral("%{icr_policy_link_export_compliance}")));
  if (auto* close = qobject_cast<KVOFlatButton*>(element->child(QStringLiteral("contentCloseFlatBtn")))) {
    connect(close, &KVOFlatButton::mouseClicked, dialog, &KVOUIDialog::rootClosed);
    connect(close, &KVOFlatButton::enterKeyClicked, dialog, &KVOUIDialog::rootClosed);
    close->setToolTip(QStringLiteral("%{icr_close_tooltip}"));
    const QString icon = iconNameFromString(QStringLiteral("icr_close_icon"), list);
    if (!icon.isEmpty()) close->setIcon(QIcon(QPixmap(icon)));
    close->setCursor(Qt::PointingHandCursor);
    close->setFocus();
  }
  translation.removeLocaleTranslator();
  element->interpolate(list);
  element->bringToFront();
}
