// The main of test programs that fetch over HTTPS: sets libcurl up once, before any
// thread, then runs the GoogleTest tests. Link curl_test_main in place of GTest::gtest_main.
#include <gtest/gtest.h>

#include "fetch/curl_global.h"

int main(int argc, char** argv) {
  const CurlGlobal curl;
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
