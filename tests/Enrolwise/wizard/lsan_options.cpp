// Linked into the browser tests: the leak checker of the sanitizer builds
// reads the suppressions beside this file, with full stacks so that they
// find their frames. The programs the tests start get the same options.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_options() {
  return "suppressions=" VESK_LSAN_SUPPRESSIONS ":fast_unwind_on_malloc=0";
}
