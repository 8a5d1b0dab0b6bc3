/*
 * On x86 builds, clearUpperVectorState runs vzeroupper only when the CPU reports AVX; other builds
 * do nothing.
 */
#include "platform/db/VectorState.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace vak {

#if defined(__x86_64__) || defined(__i386__)

namespace {

// The target attribute lets this AVX instruction compile in a baseline build; hasAvx keeps it from
// running elsewhere.
__attribute__((target("avx"))) void zeroUpper() {
    _mm256_zeroupper();
}

// Computed once during static initialisation, where __builtin_cpu_init must run before
// __builtin_cpu_supports.
const bool hasAvx = (__builtin_cpu_init(), __builtin_cpu_supports("avx"));

} // namespace

void clearUpperVectorState() {
    if (hasAvx)
        zeroUpper();
}

#else

void clearUpperVectorState() {}

#endif

} // namespace vak
