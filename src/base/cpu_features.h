// What the processor can do beyond the baseline the program is built for,
// so that a hot loop can take a wider path where one exists.
#pragma once

// Whether 256-bit integer vector instructions (AVX2) may be used.
inline bool cpuHasAvx2() {
#if defined(__x86_64__) && defined(__GNUC__)
  static const bool has = [] {
    __builtin_cpu_init();  // may run before the library has set itself up
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
#else
  return false;
#endif
}
