// The client identity cache: decoded once while the files stay the same, decoded anew
// when they change, and refused (so that the TLS library reports it) when the key does
// not open or does not belong to the certificate.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "fetch/client_identity.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_certs.h"

namespace fs = std::filesystem;

namespace {

class ClientIdentityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    config_.certFile = folder_ / "01cert.pem";
    config_.keyFile = folder_ / "01key.pem";
    Use("01cert.pem", "01key.pem", TestKeyPassphrase());
  }

  // Puts copies of the named test files where the config points.
  void Use(const char* cert, const char* key, std::string passphrase) {
    fs::copy_file(TestCertsDir() / cert, config_.certFile, fs::copy_options::overwrite_existing);
    fs::copy_file(TestCertsDir() / key, config_.keyFile, fs::copy_options::overwrite_existing);
    config_.keyPassphrase = SharedSecret::Copy(passphrase);
  }

  const TempFolder temp_{"client-identity"};
  const fs::path folder_ = temp_.path();
  FetchConfig config_;
};

TEST_F(ClientIdentityTest, IsDecodedOnceWhileTheFilesStayTheSame) {
  const auto first = ClientIdentity::Cached(config_, nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(ClientIdentity::Cached(config_, nullptr), first);
}

TEST_F(ClientIdentityTest, IsDecodedAnewWhenTheFilesChange) {
  const auto first = ClientIdentity::Cached(config_, nullptr);
  ASSERT_NE(first, nullptr);
  Use("other-server.pem", "other-server.key", "");
  const auto second = ClientIdentity::Cached(config_, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
}

TEST_F(ClientIdentityTest, AnotherPassphraseIsNeverServedFromTheCache) {
  ASSERT_NE(ClientIdentity::Cached(config_, nullptr), nullptr);
  const std::string right = TestKeyPassphrase();
  std::string oneLetterOff = right;
  oneLetterOff.back() = static_cast<char>(oneLetterOff.back() ^ 0x20);
  for (const std::string& other : {std::string(), oneLetterOff, right + " "}) {
    config_.keyPassphrase = SharedSecret::Copy(other);
    EXPECT_EQ(ClientIdentity::Cached(config_, nullptr), nullptr) << "[" << other << "]";
  }
}

TEST_F(ClientIdentityTest, RefusesWhatTheTlsLibraryMustReport) {
  config_.keyPassphrase = SharedSecret::Copy("not-the-pass-phrase");
  EXPECT_EQ(ClientIdentity::Cached(config_, nullptr), nullptr);
  Use("01cert.pem", "other-server.key", "");  // a key of another certificate
  EXPECT_EQ(ClientIdentity::Cached(config_, nullptr), nullptr);
  fs::remove(config_.keyFile);
  EXPECT_EQ(ClientIdentity::Cached(config_, nullptr), nullptr);
}

}  // namespace
