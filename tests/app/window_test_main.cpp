// Runs the window tests, after libcurl's global set-up, inside one QApplication on the
// offscreen platform (unless the environment names another), so that no display is needed.
// The session bus address names no bus, so no test reaches the user's desktop keyring:
// here the keyring is absent.
#include <QApplication>

#include <gtest/gtest.h>

#include "fetch/curl_global.h"

int main(int argc, char** argv) {
  const CurlGlobal curl;  // before any thread
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/dev/null/no-session-bus");
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
