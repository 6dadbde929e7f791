#include <gtest/gtest.h>
#include "Common.h"
TEST(Common, ToSt) { EXPECT_EQ(toSt(-12), "-12"); }
