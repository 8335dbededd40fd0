#pragma once

// The widest vector registers this processor offers to the loops that are
// built more than once (see QUILLABY_FOR_EACH_WIDTH). Every build gives the
// same numbers: products are never fused with sums.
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
