/* A C host of Enrolwise: the header and the library, nothing of Qt. */
#include <Enrolwise/Enrolwise.h>

#include <stdio.h>

/* pkg-config cannot tell a C host from a C++ one: built with its flags, the
   host gets Qt's as well. Through CMake it must get none. */
#if !defined(VESK_CONSUMER_WITH_PKGCONFIG) && \
    (defined(QT_CORE_LIB) || defined(QT_WIDGETS_LIB) || (defined(__PIC__) && !defined(__PIE__)))
#error "the C interface handed this host Qt's definitions or -fPIC"
#endif

int main(void) {
  void* wizard = EWCreateInstance();
  int internet;
  if (wizard == NULL) {
    puts("FAILED: Enrolwise makes no wizard instance");
    return 1;
  }
  EWSetLocale(wizard, u"de_DE", -1);
  EWReleaseInstance(wizard);
  internet = EWDetectInternet();
  if (internet < -1 || internet > 1) {
    puts("FAILED: Enrolwise answers no start-up probe state");
    return 1;
  }
  puts("ok: a C host runs Enrolwise");
  return 0;
}
