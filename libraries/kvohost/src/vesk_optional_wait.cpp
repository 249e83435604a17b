// The optional message and the please-wait window of the "vesk" facility.
#include <kvohost/facilities.h>
#include <kvohost/kvohost.h>

#include "decisions.h"
#include "form_steps.h"

#include <kvobase/dictionary.h>
#include <kvoui/dialog.h>
#include <plainini/plain_ini.h>

#include <QCheckBox>
#include <QLabel>
#include <QMovie>
#include <QPixmap>
#include <QSettings>
#include <QTimer>

namespace {

/// Where the do-not-show flag of one message lives.
struct FlagLocation {
  QString organisation;
  QString application;
  QString key;
  /// False when the request named an organisation or application that
  /// would lead out of the user's settings folder.
  bool usable() const {
    return kvohost::isSafeSettingsName(organisation) && kvohost::isSafeSettingsName(application) &&
           !key.isEmpty();
  }
};

FlagLocation flagLocation(KVODictionaryList* list) {
  return {list->interpolateString(QStringLiteral("%{settings_org}")),
          list->interpolateString(QStringLiteral("%{settings_app}")),
          list->interpolateString(QStringLiteral("%{settings_path}"))};
}

using vesk::plainini::PlainIni;

/// The file Qt keeps the settings of `organisation` and `application` in.
/// Making the object reads no value yet.
QString settingsFile(QSettings::Scope scope, const QString& organisation, const QString& application = {}) {
  return QSettings(QSettings::NativeFormat, scope, organisation, application).fileName();
}

/// The section and key a settings key names in the file: "a/b/c" is "b/c" in
/// section "a", a key without "/" lies at the file's top.
std::pair<QString, QString> fileKey(const QString& key) {
  const QStringList parts = key.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  if (parts.size() < 2) return {QString(), parts.value(0)};
  return {parts.front(), parts.mid(1).join(QLatin1Char('/'))};
}

/// The flag is a file that may be the host product's own settings, so it is
/// read as plain text (Qt's reader would turn a stored variant into the type
/// it names, and a damaged one can crash it). A file holding one counts as
/// holding no key. The files are those Qt's reader consults, in its order.
bool readFlag(const FlagLocation& where) {
  if (!where.usable()) return false;
  const auto [group, key] = fileKey(where.key);
  if (key.isEmpty()) return false;
  for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope}) {
    for (const QString& path : {settingsFile(scope, where.organisation, where.application),
                                settingsFile(scope, where.organisation)}) {
      const PlainIni file = PlainIni::fromFile(path);
      if (file.broken())
        KVOBase::logError(
            QStringLiteral("optional message: \"%1\" holds a value that is no plain text").arg(path));
      if (const std::optional<QString> text = file.value(group, key))
        return !(text->isEmpty() || *text == QLatin1String("0") ||
                 text->compare(QLatin1String("false"), Qt::CaseInsensitive) == 0);
    }
  }
  return false;
}

}  // namespace

KVOSTATUS KVOVeskQtFacility::OptionalMessageDialog(KVOPipeSession* session, KVOPipePacket* request,
                                                   KVOPipePacket* response) {
  auto list = KVORef<KVODictionaryList>::adopt(application_->dictionaryListForRequest(request, this));
  // The settings defaults hold also for a request that names no selector.
  auto defaults = KVORef<KVODictionary>::adopt(selectDictionary(QStringLiteral("OptionalMessageDialogBase")));
  list->append(defaults.get());

  KVOUIDialog* dialog = KVOUIDialog::create(QStringLiteral("vesk_OptionalMessageDialog"),
                                            list->search(QStringLiteral("locale")).asString(), nullptr);
  if (!dialog) return KVOSTATUS_FAILED;
  connect(dialog, &KVOUIDialog::respondClosed, this,
          qOverload<KVOPipeFacilityInvocationContext*, int>(&KVOVeskQtBaseFacility::respondClosed));
  KVOUIElement* element = kvohost::wireDialog(application_, dialog, session, request, this, list.get());
  if (!element) return KVOSTATUS_FAILED;

  const FlagLocation where = flagLocation(list.get());
  if (!where.usable())
    KVOBase::logError(QStringLiteral("optional message: refused settings location \"%1\"/\"%2\"")
                          .arg(where.organisation, where.application));
  const bool suppressible =
      list->search(QStringLiteral("enable_do_not_show")).asString() == QLatin1String("True");
  if (suppressible && readFlag(where)) {
    response->setAttribute(QStringLiteral("selected_button"), static_cast<int>(selectionNotShown));
    element->setClosing(true);
    if (session->context() == element->context()) session->setContext(nullptr);
    delete dialog;
    return KVOSTATUS_COMPLETE;
  }

  const QString icon = iconNameFromString(QStringLiteral("icon"), list.get());
  KVOBase::logDebug(QStringLiteral("ICON NAME:") + icon);
  kvohost::showIcon(element, QStringLiteral("icon"), icon);
  element->showChildIf(QStringLiteral("description"), QStringLiteral("enable_description"), list.get());
  element->showChildIf(QStringLiteral("do_not_show"), QStringLiteral("enable_do_not_show"), list.get());
  if (auto* box = qobject_cast<QCheckBox*>(element->child(QStringLiteral("do_not_show"))))
    connect(box, &QCheckBox::stateChanged, this, &KVOVeskQtFacility::optionalDoNotShowChanged);
  element->interpolate(list.get());
  element->bringToFront();
  return KVOSTATUS_DEFERRED;
}

void KVOVeskQtFacility::optionalDoNotShowChanged(int state) {
  KVOUIElement* element = KVOUIElement::elementFromChild(sender());
  if (!element || !element->context()) return;
  const FlagLocation where = flagLocation(element->context()->dictionaryList());
  if (!where.usable()) return;
  // Qt's writer would read every value of the file first, a stored variant
  // too, and then write the whole file anew: such a file is left as it is.
  const QString path = settingsFile(QSettings::UserScope, where.organisation, where.application);
  if (PlainIni::fromFile(path).broken()) {
    KVOBase::logError(
        QStringLiteral(
            "optional message: \"%1\" holds a value that is no plain text; the flag is not written")
            .arg(path));
    return;
  }
  QSettings settings(QSettings::NativeFormat, QSettings::UserScope, where.organisation, where.application);
  if (state == Qt::Checked)
    settings.setValue(where.key, true);
  else
    settings.remove(where.key);
  settings.sync();
}

void KVOVeskQtFacility::OK_clicked(KVOPipeFacilityInvocationContext* context) {
  closeAndRespond(context, selectionOK);
}

// ---- please wait --------------------------------------------------------------

void KVOVeskQtFacility::closeWaitWindow() {
  if (!waitElement_) return;
  waitElement_->setClosing(true);
  QTimer::singleShot(1, waitElement_.data(), &KVOUIElement::destroy);
  waitElement_ = nullptr;
}

KVOSTATUS KVOVeskQtFacility::PleaseWaitDialog(KVOPipeSession* session, KVOPipePacket* request,
                                              KVOPipePacket*) {
  request->setAttribute(QStringLiteral("caption"), QStringLiteral(" "), false);
  auto list = KVORef<KVODictionaryList>::adopt(application_->dictionaryListForRequest(request, this));
  const bool waiting = list->search(QStringLiteral("waiting")).asString() == QLatin1String("True");
  if (!waiting) {
    closeWaitWindow();
    return KVOSTATUS_COMPLETE;
  }
  if (waitElement_) {
    // The window is open: this request only raises it and gets no answer of its own.
    waitElement_->bringToFront();
    return KVOSTATUS_DEFERRED;
  }

  KVOUIDialog* dialog = KVOUIDialog::create(QStringLiteral("vesk_PleaseWaitDialog"),
                                            list->search(QStringLiteral("locale")).asString(), nullptr);
  if (!dialog) return KVOSTATUS_FAILED;
  dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::FramelessWindowHint);
  dialog->enableCloseOnEscape(list->search(QStringLiteral("enable_esckey_close")).asString() ==
                              QLatin1String("True"));
  connect(dialog, &KVOUIDialog::respondClosed, this, &KVOVeskQtFacility::pleaseWaitDialogClose);
  connect(dialog, &QObject::destroyed, this, &KVOVeskQtFacility::pleaseWaitDialogDestroyed);
  connect(dialog, &KVOUIDialog::dialog_show, this, &KVOVeskQtFacility::pleaseWaitDialogShow);
  connect(dialog, &KVOUIDialog::dialog_hide, this, &KVOVeskQtFacility::pleaseWaitDialogHide);
  // The wait window is no form a client answers: a later dialog of the same
  // client must not open over it, or its end would take that dialog along and
  // answer it for a choice nobody made. The client's open form stays its form.
  KVOPipeFacilityInvocationContext* clientForm = session->context();
  KVOUIElement* element = kvohost::wireDialog(application_, dialog, session, request, this, list.get());
  if (!element) return KVOSTATUS_FAILED;
  session->setContext(clientForm);
  waitElement_ = element;
  element->setChildProperty(QStringLiteral("waitHeaderIcon"), "pixmap",
                            QPixmap(QStringLiteral(":/images/wait_progress_icon.png")));
  if (auto* label = qobject_cast<QLabel*>(element->child(QStringLiteral("waitIcon")))) {
    label->hide();
    if (!waitMovie_) {
      waitMovie_ = new QMovie(QStringLiteral(":/images/wait_animation.gif"), QByteArray());
      waitMovie_->setCacheMode(QMovie::CacheAll);
      waitMovie_->setBackgroundColor(Qt::transparent);
    }
    label->setMovie(waitMovie_);
    label->setAutoFillBackground(true);
    label->show();
  }
  element->bringToFront();
  return KVOSTATUS_DEFERRED;
}

void KVOVeskQtFacility::pleaseWaitDialogClose(KVOPipeFacilityInvocationContext* context, int selection) {
  waitElement_ = nullptr;
  respondClosed(context, selection);
}

void KVOVeskQtFacility::pleaseWaitDialogDestroyed(QObject* object) {
  // A window that was closed and at once replaced by a new one shares the
  // animation with it: only the end of the last window stops it.
  if (waitElement_ && waitElement_->widget() && waitElement_->widget() != object) return;
  if (!waitMovie_) return;
  waitMovie_->stop();
  delete waitMovie_;
  waitMovie_ = nullptr;
}

void KVOVeskQtFacility::pleaseWaitDialogShow() {
  if (!waitMovie_) return;
  if (waitMovie_->state() == QMovie::Paused)
    waitMovie_->setPaused(false);
  else if (waitMovie_->state() != QMovie::Running)
    waitMovie_->start();
}

void KVOVeskQtFacility::pleaseWaitDialogHide() {
  // A closed window going away does not pause the animation of its successor.
  if (waitElement_ && sender() && waitElement_->widget() != sender()) return;
  if (waitMovie_ && waitMovie_->state() == QMovie::Running) waitMovie_->setPaused(true);
}
