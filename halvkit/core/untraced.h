#pragma once

// Marks a function whose comparisons a coverage-guided fuzzer should not
// trace: numeric kernels whose loops run the same way for every input of a
// size, so tracing them tells the fuzzer nothing and costs most of its time.
// Address checks stay. Only clang knows the attribute; elsewhere it is empty.
#if defined(__clang__)
#define HALVKIT_UNTRACED __attribute__((no_sanitize("coverage")))
#else
#define HALVKIT_UNTRACED
#endif
