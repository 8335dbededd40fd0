#include "WorkArray.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

// A small array from the ordinary allocation and one large enough to be
// mapped on its own: released values read as 0 in both, the storage stays
// and takes new values.
TEST(ReleasePages, ValuesBecomeZeroAndTheStorageStaysWritable)
{
    for (const size_t count : {size_t{1000}, size_t{300000}}) {
        WorkArray a(count);
        std::fill(a.begin(), a.end(), 7.5);
        AdviseHugePages(a);
        const double* storage = a.data();
        ReleasePages(a);
        ASSERT_EQ(a.size(), count);
        EXPECT_EQ(a.data(), storage) << count;
        EXPECT_EQ(std::count(a.begin(), a.end(), 0.0), static_cast<long>(count)) << count;
        a[count / 2] = 3.0;
        a.back() = 4.0;
        EXPECT_EQ(a[count / 2], 3.0) << count;
        EXPECT_EQ(a.back(), 4.0) << count;
        EXPECT_EQ(a[count / 2 - 1], 0.0) << count;
    }
}

} // namespace
