// Sizes and time bounds of the tests that build very deep or very large
// inputs. The plain build runs them at full size and checks their time
// bounds; under the sanitizers every memory access costs several times as
// much, so there the same shapes run at a quarter of the size, still far
// deeper than any call stack could take, and no time bound is checked.
#ifndef QBF_TEST_SCALE_H
#define QBF_TEST_SCALE_H

#ifdef QBF_SANITIZED_BUILD
constexpr int MILLION = 250000;
constexpr bool CHECK_TIME_BOUNDS = false;
#else
constexpr int MILLION = 1000000;
constexpr bool CHECK_TIME_BOUNDS = true;
#endif

#endif
