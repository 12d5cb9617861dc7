// The release macros a host compiles against: the three numbers and the
// string must name the same release (that they name the project's version
// is checked by the build, cmake/QzfptzVersionCheck.cmake).
#include <gtest/gtest.h>

#include <string>

#include "qzfptz.h"

#define QZFPTZ_TEST_SPELL(x) #x
#define QZFPTZ_TEST_SPELL_VALUE(x) QZFPTZ_TEST_SPELL(x)

// Plain integers, usable in a host's #if.
#if QZFPTZ_VERSION_MAJOR < 1 || QZFPTZ_VERSION_MINOR < 0 || QZFPTZ_VERSION_PATCH < 0
#error "version macros are not plain non-negative integers"
#endif

TEST(Version, StringSpellsTheThreeNumbers) {
    const std::string spelled =
        QZFPTZ_TEST_SPELL_VALUE(QZFPTZ_VERSION_MAJOR) "." QZFPTZ_TEST_SPELL_VALUE(
            QZFPTZ_VERSION_MINOR) "." QZFPTZ_TEST_SPELL_VALUE(QZFPTZ_VERSION_PATCH);
    EXPECT_EQ(spelled, QZFPTZ_VERSION_STRING);
}
