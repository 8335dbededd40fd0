#pragma once

// The widest vector registers this processor offers. The hot loops are built
// once per width (functions marked QUILLABY_TARGET_256 / _512 around the same
// inline code) and chosen with WidestVectors() at run time. Every build gives
// the same numbers: products are never fused with sums.
enum class VectorWidth { kBase, k256, k512 };

#if defined(__x86_64__) && defined(__GNUC__)
#define QUILLABY_WIDE_VECTORS 1
#define QUILLABY_TARGET_256 __attribute__((target("avx2")))
#define QUILLABY_TARGET_512 __attribute__((target("avx512f")))
#else
#define QUILLABY_TARGET_256
#define QUILLABY_TARGET_512
#endif

VectorWidth WidestVectors();
