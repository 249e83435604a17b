// Memory that the web engine and the desktop bus library keep until the
// process ends; the leak checker of the sanitizer builds is told to ignore
// them, and only them. The sanitizer runtime looks the function up by name.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libQt5WebKit.so\n"
         "leak:libdbus-1.so\n"
         "leak:libfontconfig.so\n";
}
