// The trust store that every worker shares: one store while the CA file and the CA
// folder stay the same, a new one when either changes, and every handshake verified
// against it, over real handshakes with the local catalog server.
#include "fetch/trust_store.h"

#include <openssl/pem.h>
#include <openssl/x509.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <sstream>

#include "fetch/https_get.h"
#include "tests/catalog_server/catalog_test_server.h"
#include "tests/fetch/fetch_test_config.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

const std::string kPage = "<html><body>страница</body></html>\n";

// The name under which a CA folder holds `pemFile`: its subject's hash and ".0".
std::string HashedName(const fs::path& pemFile) {
  std::FILE* file = std::fopen(pemFile.c_str(), "r");
  if (file == nullptr) return "";
  X509* certificate = PEM_read_X509(file, nullptr, nullptr, nullptr);
  std::fclose(file);
  if (certificate == nullptr) return "";
  std::ostringstream name;
  name << std::hex << std::setw(8) << std::setfill('0') << X509_subject_name_hash(certificate)
       << ".0";
  X509_free(certificate);
  return name.str();
}

class TrustStoreTest : public ::testing::Test {
 protected:
  TrustStoreTest() {
    server.SetPage("/page", kPage);
    config.caFile = temp.path() / "extra-ca.pem";
    config.caFolder = temp.path() / "certs";
    fs::create_directory(config.caFolder);
    CopyCa("other-ca.pem", config.caFile);
    Touched(config.caFolder);
  }

  void CopyCa(const char* testFile, const fs::path& to) {
    fs::copy_file(TestCertsDir() / testFile, to, fs::copy_options::overwrite_existing);
    Touched(to);
  }
  void PutIntoFolder(const char* testFile) {
    CopyCa(testFile, config.caFolder / HashedName(TestCertsDir() / testFile));
    Touched(config.caFolder);
  }
  // Gives `path` a modification time of its own, whatever the clock's resolution.
  void Touched(const fs::path& path) {
    fs::last_write_time(path, fs::file_time_type::clock::now() - 1h + (++touches_) * 1s);
  }

  HttpsGetOutcome Fetch() {
    HttpsGet client(config, "", {});
    return client.Get(server.Url("/page"), {});
  }

  CatalogTestServer server;
  const TempFolder temp{"trust-store"};
  FetchConfig config = TestFetchConfig();

 private:
  int touches_ = 0;
};

TEST_F(TrustStoreTest, IsOneStoreWhileTheFilesStayTheSameAndANewOneWhenOneChanges) {
  struct Case {
    const char* name;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"the CA file rewritten", [this] { CopyCa("ca.pem", config.caFile); }},
      {"a certificate added to the folder", [this] { PutIntoFolder("ca.pem"); }},
      {"another CA file", [this] {
         config.caFile = temp.path() / "second-ca.pem";
         CopyCa("other-ca.pem", config.caFile);
       }},
      {"no CA file", [this] { config.caFile.clear(); }},
      {"another folder", [this] { config.caFolder = temp.path(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto before = TrustStore::Cached(config);
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(TrustStore::Cached(config), before);
    c.change();
    const auto after = TrustStore::Cached(config);
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after, before);
    EXPECT_EQ(TrustStore::Cached(config), after);
  }
}

// The CA file starts as a CA that did not issue the server's certificate.
TEST_F(TrustStoreTest, HandshakesTrustWhatTheCurrentFilesHold) {
  EXPECT_TRUE(Fetch().failure.starts_with("SSL certificate problem"));
  CopyCa("ca.pem", config.caFile);
  EXPECT_TRUE(Fetch().completed) << "the rewritten CA file is read";
  CopyCa("other-ca.pem", config.caFile);
  EXPECT_TRUE(Fetch().failure.starts_with("SSL certificate problem")) << "nothing kept of it";

  config.caFile.clear();
  EXPECT_TRUE(Fetch().failure.starts_with("SSL certificate problem"));
  PutIntoFolder("ca.pem");
  const HttpsGetOutcome fromFolder = Fetch();
  EXPECT_TRUE(fromFolder.completed) << fromFolder.failure;
  EXPECT_EQ(server.Requests().size(), 2u);
}

TEST_F(TrustStoreTest, EveryHandshakeIsVerifiedAgainstTheSharedStore) {
  CopyCa("ca.pem", config.caFile);
  ASSERT_TRUE(Fetch().completed);
  const auto shared = TrustStore::Cached(config);
  CatalogTestServer untrusted(ServerIdentity::Untrusted);
  untrusted.SetPage("/page", kPage);
  for (int page = 0; page < 2; ++page) {
    HttpsGet client(config, "", {});
    EXPECT_TRUE(client.Get(untrusted.Url("/page"), {}).failure.starts_with("SSL certificate problem"));
    EXPECT_TRUE(client.Get(server.Url("/page"), {}).completed);
  }
  EXPECT_TRUE(untrusted.Requests().empty());
  EXPECT_EQ(TrustStore::Cached(config), shared);
}

// A client certificate whose file brings no chain goes out with the chain that the
// current trust store completes for it: the server, which knows only the root CA, takes
// it when the CA file holds the intermediate CA as well, and refuses it again when the
// file no longer does.
TEST_F(TrustStoreTest, AClientCertificateGoesOutWithTheChainTheCurrentFilesComplete) {
  config.certFile = TestCertsDir() / "02cert.pem";
  config.keyFile = TestCertsDir() / "02key-plain.pem";
  config.keyPassphrase = SharedSecret::Copy("");
  const auto withIntermediate = [this] {
    std::ofstream bundle(config.caFile, std::ios::binary | std::ios::trunc);
    for (const char* file : {"ca.pem", "mid-ca.pem"}) {
      bundle << std::ifstream(TestCertsDir() / file, std::ios::binary).rdbuf();
    }
    bundle.close();
    Touched(config.caFile);
  };
  CopyCa("ca.pem", config.caFile);
  EXPECT_FALSE(Fetch().completed) << "the certificate alone does not reach the root";
  withIntermediate();
  for (int page = 0; page < 2; ++page) {
    const HttpsGetOutcome outcome = Fetch();
    EXPECT_TRUE(outcome.completed) << outcome.failure;
  }
  CopyCa("ca.pem", config.caFile);
  EXPECT_FALSE(Fetch().completed) << "nothing kept of the intermediate CA";
  EXPECT_EQ(server.Requests().size(), 2u);
}

// A CA file that holds no certificate, or is not there, makes no store: libcurl reads it
// and says what is wrong, for every attempt, and nothing is sent.
TEST_F(TrustStoreTest, ACaFileThatCannotBeReadIsReportedAsLibcurlReportsIt) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
  };
  const Case cases[] = {
      {"not PEM", [](const fs::path& file) { std::ofstream(file) << "no certificate here\n"; }},
      {"missing", [](const fs::path& file) { fs::remove(file); }},
      {"a folder", [](const fs::path& file) {
         fs::remove(file);
         fs::create_directory(file);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.make(config.caFile);
    EXPECT_EQ(TrustStore::Cached(config), nullptr);
    const HttpsGetOutcome outcome = Fetch();
    EXPECT_FALSE(outcome.completed);
    EXPECT_EQ(outcome.failure, "error setting certificate file: " + config.caFile.string());
    fs::remove_all(config.caFile);
  }
  EXPECT_TRUE(server.Requests().empty());
}

}  // namespace
