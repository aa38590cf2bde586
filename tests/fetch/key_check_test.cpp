// The check of the certificate and key files before a run: every outcome, from real PEM
// files (the test certificates, copies of them, and files that are not what they should
// be), and nothing left in the TLS library's error queue.
#include <openssl/err.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "fetch/key_check.h"
#include "tests/support/test_certs.h"

namespace fs = std::filesystem;

namespace {

// Where a file of the check comes from.
enum class Source { Missing, Folder, ThroughAFile, Test };

struct FileSpec {
  Source source = Source::Test;
  const char* testFile = "";  // a file of TestCertsDir() for Source::Test
};

constexpr FileSpec Missing{Source::Missing};
constexpr FileSpec Folder{Source::Folder};
constexpr FileSpec ThroughAFile{Source::ThroughAFile};
constexpr FileSpec Test(const char* name) { return {Source::Test, name}; }

enum class Passphrase { None, Right, Wrong, RightWithABlank };

struct Case {
  const char* name;
  FileSpec cert, key;
  Passphrase passphrase;
  KeyCheckOutcome outcome;
  bool encrypted;
};

std::ostream& operator<<(std::ostream& out, const Case& c) { return out << c.name; }

using enum KeyCheckOutcome;

const Case kCases[] = {
    {"EncryptedKeyRightPassphrase", Test("01cert.pem"), Test("01key.pem"), Passphrase::Right,
     Usable, true},
    {"EncryptedKeyNoPassphrase", Test("01cert.pem"), Test("01key.pem"), Passphrase::None,
     PassphraseMissing, true},
    {"EncryptedKeyWrongPassphrase", Test("01cert.pem"), Test("01key.pem"), Passphrase::Wrong,
     PassphraseWrong, true},
    {"EncryptedKeyPassphraseWithABlank", Test("01cert.pem"), Test("01key.pem"),
     Passphrase::RightWithABlank, PassphraseWrong, true},
    {"PlainKeyNoPassphrase", Test("01cert.pem"), Test("01key-plain.pem"), Passphrase::None,
     Usable, false},
    {"PlainKeyAnyPassphrase", Test("01cert.pem"), Test("01key-plain.pem"), Passphrase::Wrong,
     Usable, false},
    {"KeyOfAnotherCertificate", Test("01cert.pem"), Test("other-server.key"), Passphrase::None,
     KeyNotOfCertificate, false},
    {"EncryptedKeyOfAnotherCertificate", Test("other-server.pem"), Test("01key.pem"),
     Passphrase::Right, KeyNotOfCertificate, true},
    {"CertificateMissingComesFirst", Missing, Test("01key.pem"), Passphrase::None,
     CertificateMissing, false},
    {"CertificateIsAFolder", Folder, Test("01key.pem"), Passphrase::Right,
     CertificateUnreadable, false},
    {"CertificatePathThroughAFile", ThroughAFile, Test("01key.pem"), Passphrase::Right,
     CertificateUnreadable, false},
    {"CertificateFileHoldsAKey", Test("01key-plain.pem"), Test("01key.pem"), Passphrase::Right,
     CertificateUnreadable, false},
    {"KeyMissing", Test("01cert.pem"), Missing, Passphrase::Right, KeyMissing, false},
    {"KeyIsAFolder", Test("01cert.pem"), Folder, Passphrase::Right, KeyUnreadable, false},
    {"KeyPathThroughAFile", Test("01cert.pem"), ThroughAFile, Passphrase::Right, KeyUnreadable,
     false},
    {"KeyFileHoldsACertificate", Test("01cert.pem"), Test("ca.pem"), Passphrase::Right,
     KeyUnreadable, false},
};

class KeyCheckTest : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "key-check-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }

  fs::path Place(const std::string& name, const FileSpec& spec) const {
    const fs::path path = folder_ / name;
    switch (spec.source) {
      case Source::Missing:
        return path;
      case Source::Folder:
        fs::create_directory(path);
        return path;
      case Source::ThroughAFile:
        std::ofstream(path) << "x";
        return path / "inside.pem";
      case Source::Test:
        fs::copy_file(TestCertsDir() / spec.testFile, path);
        return path;
    }
    return path;
  }

  static SharedSecret PassphraseFor(Passphrase passphrase) {
    switch (passphrase) {
      case Passphrase::None:
        return {};
      case Passphrase::Right:
        return SharedSecret::Copy(TestKeyPassphrase());
      case Passphrase::Wrong:
        return SharedSecret::Copy("not-the-pass-phrase");
      case Passphrase::RightWithABlank:
        return SharedSecret::Copy(TestKeyPassphrase() + " ");
    }
    return {};
  }

  fs::path folder_;
};

TEST_P(KeyCheckTest, ReportsWhatTheFilesAre) {
  const Case& c = GetParam();
  FetchConfig config;
  config.certFile = Place("cert.pem", c.cert);
  config.keyFile = Place("key.pem", c.key);
  config.keyPassphrase = PassphraseFor(c.passphrase);

  const KeyCheck check = CheckClientKey(config);
  EXPECT_EQ(check.outcome, c.outcome);
  EXPECT_EQ(check.keyEncrypted, c.encrypted);
  EXPECT_EQ(ERR_peek_error(), 0u) << "the error queue is left empty";

  IdentityFiles files;
  EXPECT_EQ(ReadIdentityFiles(config, files).outcome, c.outcome);
  if (c.outcome == Usable) {
    EXPECT_TRUE(files.certificate && files.key);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, KeyCheckTest, ::testing::ValuesIn(kCases),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(KeyCheck, OnlyTheMissingAndTheWrongPassphraseAskForAnother) {
  for (const KeyCheckOutcome outcome :
       {Usable, CertificateMissing, CertificateUnreadable, KeyMissing, KeyUnreadable,
        KeyNotOfCertificate}) {
    EXPECT_FALSE(NeedsAnotherPassphrase(outcome)) << static_cast<int>(outcome);
  }
  EXPECT_TRUE(NeedsAnotherPassphrase(PassphraseMissing));
  EXPECT_TRUE(NeedsAnotherPassphrase(PassphraseWrong));
}

}  // namespace
