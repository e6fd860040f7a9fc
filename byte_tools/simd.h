// simd: whether the scans may use SSE2 (CABINET2MBOX_SSE2), which a build can turn off with CABINET2MBOX_NO_SIMD.
#pragma once

#if defined(__SSE2__) && !defined(CABINET2MBOX_NO_SIMD)
#define CABINET2MBOX_SSE2 1
#include <emmintrin.h>
#else
#define CABINET2MBOX_SSE2 0
#endif
