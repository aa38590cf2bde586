// Runs tests that need a desktop keyring, only inside the private one that
// tests/support/with-private-keyring.sh starts, so that no test ever reads or writes the
// user's own keyring.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <gtest/gtest.h>

#include "fetch/curl_global.h"

#ifdef PRIVATE_KEYRING_WITH_QT
#include <QApplication>
#endif

int main(int argc, char** argv) {
  const char* marker = std::getenv("PRIVATE_KEYRING");
  if (marker == nullptr || std::string_view(marker) != "1") {
    std::fprintf(stderr, "run these tests through tests/support/with-private-keyring.sh\n");
    return 1;
  }
  const CurlGlobal curl;  // before any thread
  ::testing::InitGoogleTest(&argc, argv);
#ifdef PRIVATE_KEYRING_WITH_QT
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
#endif
  return RUN_ALL_TESTS();
}
