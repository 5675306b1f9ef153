#pragma once

// Marks a hot function whose every call, down to the standard containers'
// small members (a vector's push_back, resize, size), is inlined into its
// body in the sanitizer build. There g++ compiles the libraries at -O1 and
// keeps those members calls of their own, each with its checks, which in a
// loop that files cells or stores values cost more than the loop's own work;
// optimised builds inline them anyway and keep their own choice. What the
// function computes is the same either way. Only g++ gets the attribute: the
// fuzz build's clang inlines them at -O1, and its coverage stays as it is.
#if defined(__GNUC__) && !defined(__clang__) && defined(__SANITIZE_ADDRESS__)
#define HALVKIT_INLINE_CALLS __attribute__((flatten))
#else
#define HALVKIT_INLINE_CALLS
#endif
