#pragma once
// A broken invariant is a finding: reported, then an abort libFuzzer saves the input of.

#include <cstdio>
#include <cstdlib>

#define VX_FUZZ_CHECK(cond)                                                                   \
    do {                                                                                      \
        if (!(cond)) {                                                                        \
            std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                                     \
        }                                                                                     \
    } while (false)
