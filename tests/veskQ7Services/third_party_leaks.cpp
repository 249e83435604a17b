// Memory that the web engine, the desktop bus library and the event loop's
// library (glib, which the library never calls itself; it allocates once when
// it is loaded) keep until the process ends; the leak checker of the sanitizer
// builds is told to ignore them, and only them. The sanitizer runtime looks
// the function up by name.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libQt5WebKit.so\n"
         "leak:libdbus-1.so\n"
         "leak:libfontconfig.so\n"
         "leak:libglib-2.0.so\n";
}
