/*
 * Reports the widest vector width the running processor supports, probed once and cached; other
 * builds always report kBase.
 */
#include "VectorWidth.h"

VectorWidth WidestVectors()
{
#ifdef QUILLABY_WIDE_VECTORS
    static const VectorWidth widest = __builtin_cpu_supports("avx512f") ? VectorWidth::k512
                                      : __builtin_cpu_supports("avx2")  ? VectorWidth::k256
                                                                        : VectorWidth::kBase;
    return widest;
#else
    return VectorWidth::kBase;
#endif
}
