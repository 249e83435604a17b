// Built with nothing but pkg-config's flags: g++ file.cpp $(pkg-config --cflags --libs vesk-meterly ...).
#include <Meterly/Meterly.h>

#include <cstdio>

#if defined(VESK_CONSUMER_WITH_ENROLWISE)
#include <Enrolwise/Validators.h>
#endif

int main() {
  const veskSTRING& stored = CUTFacade::GetUserID();
  bool passed = stored.text != nullptr;
#if defined(VESK_CONSUMER_WITH_ENROLWISE)
  passed = passed && vesk::enrolwise::validators::isValidEmail(QStringLiteral("user@vesk.test"));
#endif
  std::puts(passed ? "ok: linked with pkg-config" : "FAILED: pkg-config consumer");
  return passed ? 0 : 1;
}
