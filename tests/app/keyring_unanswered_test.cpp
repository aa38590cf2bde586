// A desktop keyring that never answers: the session bus address names a socket that takes
// connections and never speaks. Every call of the keyring gives up after its answer time
// and reports no keyring, so the window is not held up.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "app/keyring.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace std::chrono_literals;

// A listening socket that nobody accepts on: the bus handshake waits for ever.
class SilentSocket {
 public:
  explicit SilentSocket(const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    descriptor_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    listening_ = descriptor_ >= 0 &&
                 ::bind(descriptor_, reinterpret_cast<const sockaddr*>(&address),
                        sizeof address) == 0 &&
                 ::listen(descriptor_, 8) == 0;
  }
  ~SilentSocket() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  SilentSocket(const SilentSocket&) = delete;
  SilentSocket& operator=(const SilentSocket&) = delete;
  bool listening() const { return listening_; }

 private:
  int descriptor_ = -1;
  bool listening_ = false;
};

TEST(UnansweredKeyring, EveryCallGivesUpAndReportsNoKeyring) {
  const TempFolder folder;
  const SilentSocket bus(folder.path() / "bus");
  ASSERT_TRUE(bus.listening());
  const std::string address = "unix:path=" + (folder.path() / "bus").string();
  ASSERT_EQ(::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1), 0);

  const auto keyring = OpenDesktopKeyring(300ms);
  EXPECT_FALSE(keyring->Available());
  EXPECT_TRUE(keyring->Lookup("/keys/01key.pem").Empty());
  EXPECT_FALSE(keyring->Store("/keys/01key.pem", SharedSecret::Copy("secret")));
  EXPECT_FALSE(keyring->Clear("/keys/01key.pem"));
}

}  // namespace
