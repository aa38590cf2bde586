// The guard of callbacks called from C libraries: the work's result passes, an exception
// is kept and the refusal returned instead.
#include "fetch/callback_guard.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>

namespace {

constexpr int kRefusal = -7;

struct GuardCase {
  const char* name;
  std::function<int()> work;
  int result;
  bool kept;         // an exception is kept
  std::string text;  // ExceptionText of what is kept, "unknown" otherwise
};

class Guard : public testing::TestWithParam<GuardCase> {};

TEST_P(Guard, ReturnsTheResultOrKeepsTheExceptionAndRefuses) {
  const GuardCase& c = GetParam();
  static_assert(noexcept(GuardCallback(std::declval<std::exception_ptr&>(), 0, c.work)));
  std::exception_ptr error;
  EXPECT_EQ(GuardCallback(error, kRefusal, c.work), c.result);
  EXPECT_EQ(error != nullptr, c.kept);
  EXPECT_EQ(ExceptionText(error, "unknown"), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Works, Guard,
    testing::Values(
        GuardCase{"Returns", [] { return 42; }, 42, false, "unknown"},
        GuardCase{"StandardError", []() -> int { throw std::runtime_error("no room"); }, kRefusal,
                  true, "no room"},
        GuardCase{"OutOfMemory", []() -> int { throw std::bad_alloc(); }, kRefusal, true,
                  std::bad_alloc().what()},
        GuardCase{"NotAStandardError", []() -> int { throw 5; }, kRefusal, true, "unknown"}),
    [](const testing::TestParamInfo<GuardCase>& testCase) { return testCase.param.name; });

}  // namespace
