#pragma once

// Marks a function whose comparisons a coverage-guided fuzzer should not
// trace: numeric kernels whose loops run the same way for every input of a
// size, so tracing them tells the fuzzer nothing and costs most of its time.
// Address checks stay. Only clang knows the attribute; elsewhere it is empty.
// Where coverage is traced the function is never inlined: in a traced caller
// its code would be traced after all.
#if defined(__clang__)
#if __has_feature(coverage_sanitizer)
#define HALVKIT_UNTRACED __attribute__((no_sanitize("coverage"), noinline))
#else
#define HALVKIT_UNTRACED __attribute__((no_sanitize("coverage")))
#endif
#else
#define HALVKIT_UNTRACED
#endif
