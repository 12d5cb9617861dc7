/*
 * Checks that the extension links and reports version 1.
 */
#include <gtest/gtest.h>
#include "qzfptz_ext.h"
TEST(Smoke, Version) {
    EXPECT_EQ(QZFPTZ_EXT_get_version(), 1);
}
