// A host of every installed library in one process. Each check calls the
// library the way a product does and says what it expected when it fails.
#include <Meterly/Meterly.h>

#include <cstdio>

#if defined(VESK_CONSUMER_WITH_ENROLWISE)
#include <Enrolwise/Enrolwise.h>
#include <Enrolwise/Validators.h>
#endif
#if defined(VESK_CONSUMER_WITH_VESKQ7SERVICES)
#include <veskQ7Services/veskQ7Services.h>
#endif
#if defined(VESK_CONSUMER_WITH_KVOHOST)
#include <kvobase/translator_cache.h>
#include <kvohost/kvohost.h>
#endif
#if defined(VESK_CONSUMER_WITH_KVOPIPE)
#include <kvopipe/kvopipe.h>
#endif
#if defined(VESK_CONSUMER_WITH_ENROLWISE) || defined(VESK_CONSUMER_WITH_VESKQ7SERVICES) || \
    defined(VESK_CONSUMER_WITH_KVOHOST) || defined(VESK_CONSUMER_WITH_KVOPIPE)
#define VESK_CONSUMER_WITH_QT
#include <QApplication>
#endif

namespace {

int failures = 0;

void check(bool passed, const char* what) {
  std::printf("%s: %s\n", passed ? "ok" : "FAILED", what);
  if (!passed) ++failures;
}

veskSTRING text(const char16_t* characters) { return veskSTRING{characters, -1}; }

void useMeterly() {
  check(CUTFacade::InitUTComponent() == UT_INITIALIZED, "Meterly starts");
  CUTProductInfo* product = CUTProductInfo::Create();
  CUTUserInfo* user = CUTUserInfo::Create();
  check(product && user, "Meterly makes its records");
  if (!product || !user) return;
  product->SetProductLineId(text(u"VESKCONSUMER"));
  product->SetReleaseId(text(u"1.0"));
  product->SetReleaseType(text(u"F"));
  user->SetSignInName(text(u"consumer@vesk.test"));
  check(CUTFacade::InitProductInfo(product, user), "Meterly takes the product");
  check(CUTFacade::LogUsageData() == UT_USAGE_LOGGED, "Meterly logs the run");
  product->Dispose();
  user->Dispose();
}

}  // namespace

int main(int argc, char** argv) {
#if defined(VESK_CONSUMER_WITH_QT)
  QApplication application(argc, argv);
#else
  (void)argc;
  (void)argv;
#endif
  useMeterly();

#if defined(VESK_CONSUMER_WITH_ENROLWISE)
  void* wizard = EWCreateInstance();
  check(wizard != nullptr, "Enrolwise makes a wizard instance");
  EWSetLocale(wizard, u"de_DE", -1);
  EWReleaseInstance(wizard);
  const int internet = EWDetectInternet();
  check(internet >= -1 && internet <= 1, "Enrolwise answers the start-up probe's state");
  namespace validators = vesk::enrolwise::validators;
  check(validators::isValidEmail(QStringLiteral("user@vesk.test")) &&
            !validators::isValidEmail(QStringLiteral("user@")),
        "Enrolwise validates a mail address");
#endif

#if defined(VESK_CONSUMER_WITH_VESKQ7SERVICES)
  {
    veskQ7Services signIn;
    check(signIn.GetErrorCode() == veskQ7ServicesNotFinished, "veskQ7Services prepares a sign-in");
  }
#endif

#if defined(VESK_CONSUMER_WITH_KVOPIPE)
  kvopipe::wire::Frame frame;
  frame.code = QStringLiteral("vesk.ping");
  frame.attributes.insert(QStringLiteral("count"), qlonglong(3));
  const QByteArray bytes = kvopipe::wire::encodeFrame(frame);
  kvopipe::wire::Frame decoded;
  std::size_t consumed = 0;
  check(kvopipe::wire::decodeFrame(bytes.constData(), std::size_t(bytes.size()), decoded, consumed) ==
                kvopipe::wire::Decoded::Complete &&
            consumed == std::size_t(bytes.size()) && decoded.code == frame.code,
        "kvopipe reads back the frame it wrote");
#endif

#if defined(VESK_CONSUMER_WITH_KVOHOST)
  check(!KVOApplication::choosePipePrefix(nullptr, nullptr, QStringLiteral("/opt/vesk/bin/uihost")).isEmpty(),
        "kvohost names its pipes");
  KVOTranslatorCache::retain();
  check(KVOTranslatorCache::translatorForLocale(QStringLiteral("kvohost.qm"), QStringLiteral("de_DE")) !=
            nullptr,
        "kvohost finds its German texts in the installed tree");
  KVOTranslatorCache::release();
#endif

  check(CUTFacade::CleanUp() == UT_CLEANED_UP, "Meterly cleans up");
  return failures == 0 ? 0 : 1;
}
