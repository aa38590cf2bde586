// The secret holder: one copy shared by every handle, in pages that are locked and left
// out of core dumps and child processes.
#include "fetch/shared_secret.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// The sanitizers' runtimes turn mlock into a call that does nothing and reports success.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kLockingWorks = false;
#else
constexpr bool kLockingWorks = true;
#endif

// The "VmFlags:" line of the mapping of /proc/self/smaps that holds `address`.
std::string MappingFlags(const void* address) {
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  std::ifstream smaps("/proc/self/smaps");
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    std::uintptr_t from = 0, to = 0;
    char dash = 0;
    std::istringstream range(line);
    if (range >> std::hex >> from >> dash >> to && dash == '-') inside = from <= at && at < to;
    if (inside && line.starts_with("VmFlags:")) return line;
  }
  return {};
}

TEST(SharedSecret, HandlesShareOneCopy) {
  const SharedSecret secret = SharedSecret::Copy("pass phrase");
  const SharedSecret copy = secret;
  EXPECT_EQ(copy.View(), "pass phrase");
  EXPECT_EQ(copy.View().data(), secret.View().data());
  EXPECT_EQ(copy.CString()[copy.View().size()], '\0');
}

TEST(SharedSecret, NoneIsEmpty) {
  const SharedSecret none;
  EXPECT_TRUE(none.Empty());
  EXPECT_STREQ(none.CString(), "");
  EXPECT_FALSE(none.Locked());
  EXPECT_TRUE(SharedSecret::Copy("").Empty());
}

TEST(SharedSecret, LivesInLockedPagesLeftOutOfDumpsAndChildren) {
  const SharedSecret secret = SharedSecret::Copy(std::string(5000, 'k'));  // over one page
  EXPECT_TRUE(secret.Locked());
  for (const char* byte : {secret.CString(), secret.CString() + 4999}) {
    const std::string flags = MappingFlags(byte);
    ASSERT_FALSE(flags.empty());
    for (const char* flag : {" dd", " dc"}) {  // do not dump, do not copy
      EXPECT_NE(flags.find(flag), std::string::npos) << flag << " in " << flags;
    }
    if (kLockingWorks) {
      EXPECT_NE(flags.find(" lo"), std::string::npos) << flags;  // locked
    }
  }
}

}  // namespace
