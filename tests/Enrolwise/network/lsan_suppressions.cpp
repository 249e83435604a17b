// Linked into the network test programs: Qt's platform plugins keep their
// screens, the desktop bus connection and the loader's error text until the
// process ends, which the leak checker of the sanitizer builds is told.

extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  return "leak:libqoffscreen.so\n"
         "leak:libqxcb.so\n"
         "leak:libQt5XcbQpa.so\n"
         "leak:libdbus-1.so\n"
         "leak:QPlatformScreen::QPlatformScreen\n"
         "leak:QScreen::QScreen\n"
         "leak:QWindowSystemInterface::handleScreenAdded\n"
         "leak:_dlerror_run\n";
}
