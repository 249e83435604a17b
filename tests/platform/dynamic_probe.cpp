// A module that nothing pins, for the run-time loading tests.
extern "C" __attribute__((visibility("default"))) int dynamicProbeAnswer() { return 42; }
