#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <ctime>
#include <new>
#include <thread>

#include "Common.h"

namespace {

TEST(Common, ToStWritesPlainDecimal) {
  const struct {
    int n;
    const char* text;
  } cases[] = {{0, "0"}, {7, "7"}, {-12, "-12"}, {100, "100"},
               {INT_MAX, "2147483647"}, {INT_MIN, "-2147483648"}};
  for (const auto& c : cases) EXPECT_EQ(toSt(c.n), c.text) << c.n;
}

TEST(Common, GetNewNameCountsFromTheCounter) {
  Common::tmp = 0;
  EXPECT_EQ(getNewName(), "tmp0");
  EXPECT_EQ(getNewName(), "tmp1");
  EXPECT_EQ(Common::tmp, 2);
  Common::tmp = 41;
  EXPECT_EQ(getNewName(), "tmp41");
}

TEST(Common, ErrorWritesItsLineOnTheErrorStream) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  error(" can't open proof file");
  error("x");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR:  can't open proof file\nERROR: x\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(Common, OppositeSwapsTruthValues) {
  EXPECT_EQ(opposite(0), 1);
  EXPECT_EQ(opposite(1), 0);
}

TEST(CommonDeathTest, OppositeOfOtherValuesIsAnInternalError) {
  EXPECT_DEATH(opposite(2), "value == 1 \\|\\| value == 0");
  EXPECT_DEATH(opposite(-1), "value == 1 \\|\\| value == 0");
}

// A refusal is reported like operator new's, for the run driver to end the
// run in order.
TEST(Common, MallocCThrowsWhenTheHeapRefuses) {
#ifdef QBF_SANITIZED_BUILD
  GTEST_SKIP() << "the sanitizer's allocator ends the process on such a request itself";
#endif
  volatile size_t huge = SIZE_MAX / 2;
  EXPECT_THROW(mallocC(huge), std::bad_alloc);
}

// The time check works on whole seconds of processor time since start_time.
class TimeCheck : public testing::Test {
 protected:
  void TearDown() override {
    Common::timeout = 0;
    Common::start_time = 0;
  }
  static bool fires() {
    try {
      Common::checkTime();
    } catch (int e) {
      EXPECT_EQ(e, -1);
      return true;
    }
    return false;
  }
};

TEST_F(TimeCheck, FiresOnlyAfterMoreWholeSecondsThanTheLimit) {
  const int64_t second = 1000000;
  const struct {
    uint32_t timeout;
    int64_t elapsed;  // ticks since the start; "not yet" rows keep a margin
    bool fires;
  } cases[] = {
      {0, 0, false},
      {0, second - 50000, false},
      {0, second, true},
      {5, 6 * second - 50000, false},
      {5, 6 * second, true},
      {5, 5 * second, false},
      // all bits set: no limit, however long the run
      {UINT32_MAX, 0, false},
      {UINT32_MAX, 3000000 * second, false},
      {UINT32_MAX, int64_t(UINT32_MAX) * second, false},
      // a negative limit taken unsigned is a very long one
      {uint32_t(-2), 3000000 * second, false},
  };
  for (const auto& c : cases) {
    Common::timeout = c.timeout;
    Common::start_time = Common::processorTicks() - c.elapsed;
    EXPECT_EQ(fires(), c.fires) << "timeout " << c.timeout << ", elapsed " << c.elapsed;
  }
}

TEST_F(TimeCheck, CountsProcessorTimeNotWallTime) {
  Common::timeout = 0;
  Common::start_time = Common::processorTicks();
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  EXPECT_FALSE(fires()) << "sleeping used no processor time";

  // Burn a little over one second of processor time, measured by an
  // independent processor clock.
  Common::start_time = Common::processorTicks();
  std::clock_t begin = std::clock();
  volatile uint64_t sink = 0;
  while (std::clock() - begin < CLOCKS_PER_SEC * 11 / 10)
    for (int i = 0; i < 100000; ++i) sink = sink + i;
  EXPECT_TRUE(fires());
}

}  // namespace
