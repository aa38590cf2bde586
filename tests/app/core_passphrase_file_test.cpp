// The pass phrase file: read only when it is a regular file of this user that nobody
// else may use, with one trailing line end dropped; every refusal names the file and
// never its content.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "app/messages.h"
#include "app/passphrase_file.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// Each test writes a file at one fixed path, sets its mode and gives it to ReadPassphraseFile. A
// reading that succeeds has its pass phrase compared, while a refusal goes through ExpectRefused,
// which compares the whole error text. This content doubles as the marker that must not turn up in
// an error.
constexpr char kSecret[] = "top-secret";

class PassphraseFileTest : public ::testing::Test {
 protected:
  // The temporary stream closes at the end of its statement, so the content is on disk before the
  // mode changes. The explicit chmod makes the mode exact whatever the umask is.
  fs::path Write(const std::string& content, mode_t mode = 0600) const {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
    ::chmod(file.c_str(), mode);
    return file;
  }

  // The expected error is the message, the path and then the detail, compared as a whole, so extra
  // words fail too.
  void ExpectRefused(std::string_view text, const std::string& detail = {}) const {
    const PassphraseFileReading reading = ReadPassphraseFile(file);
    EXPECT_FALSE(reading.read);
    EXPECT_TRUE(reading.passphrase.Empty());
    EXPECT_EQ(reading.error, std::string(text) + file.string() + detail);
    EXPECT_EQ(reading.error.find(kSecret), std::string::npos);
  }

  TempFolder folder;
  const fs::path file = folder.path() / "passphrase";
};

// One line end is "\n", "\r\n" or a lone "\r": "secret\n\n" keeps its first "\n", and blanks stay.
// The last case has exactly the greatest size allowed; one byte more is refused in a later test.
TEST_F(PassphraseFileTest, ThePassphraseIsTheContentWithoutOneTrailingLineEnd) {
  const struct {
    std::string content, passphrase;
  } cases[] = {
      {"secret", "secret"},
      {"secret\n", "secret"},
      {"secret\r\n", "secret"},
      {"secret\n\n", "secret\n"},
      {" blanks kept \n", " blanks kept "},
      {"secret\r", "secret"},
      {"пароль ключа\n", "пароль ключа"},
      {std::string(kPassphraseFileMaxBytes, 'x'), std::string(kPassphraseFileMaxBytes, 'x')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content.substr(0, 20));
    Write(c.content);
    const PassphraseFileReading reading = ReadPassphraseFile(file);
    ASSERT_TRUE(reading.read) << reading.error;
    EXPECT_EQ(reading.passphrase.View(), c.passphrase);
    EXPECT_TRUE(reading.error.empty());
  }
}

// The owner's own bits make no difference, so 0400 and 0700 pass. One bit for group or others is
// enough to refuse, even execute alone as in 0610.
TEST_F(PassphraseFileTest, OnlyAFileNobodyElseMayUseIsRead) {
  for (const mode_t mode : {0600u, 0400u, 0700u}) {
    Write(kSecret, mode);
    EXPECT_TRUE(ReadPassphraseFile(file).read) << std::oct << mode;
  }
  for (const mode_t mode : {0644u, 0640u, 0604u, 0620u, 0602u, 0610u}) {
    SCOPED_TRACE(mode);
    Write(kSecret, mode);
    char permissions[16];
    // Mode 0644 becomes " (0644)", the detail expected after the path.
    std::snprintf(permissions, sizeof permissions, " (%04o)", static_cast<unsigned>(mode));
    ExpectRefused(messages::kPassphraseFileNotOwnerOnly, permissions);
  }
}

TEST_F(PassphraseFileTest, WhatIsNotAPassphraseFileIsRefusedWithAClearMessage) {
  // This has to come first: the fixture only names the path, so no file exists until the first
  // Write.
  ExpectRefused(messages::kPassphraseFileNotOpened, ": No such file or directory");

  Write("");
  ExpectRefused(messages::kPassphraseFileEmpty);
  // A lone line end leaves nothing once it is dropped, so it counts as empty.
  Write("\r\n");
  ExpectRefused(messages::kPassphraseFileEmpty);
  Write(std::string(kPassphraseFileMaxBytes + 1, 'x'));
  ExpectRefused(messages::kPassphraseFileTooLarge);

  // The folder gets mode 0700 so that its kind, not its permissions, is the reason for the
  // refusal.
  fs::remove(file);
  fs::create_directory(file);
  ::chmod(file.c_str(), 0700);
  ExpectRefused(messages::kPassphraseFileNotRegular);

  fs::remove(file);
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  ExpectRefused(messages::kPassphraseFileNotRegular);  // and does not wait for a writer
}

TEST_F(PassphraseFileTest, AFileOfAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  Write(kSecret);
  // The mode stays 0600, so the owner is the only thing left to refuse. The new id just has to
  // differ from the effective user, which is 0 here.
  ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
  ExpectRefused(messages::kPassphraseFileOfAnotherUser);
}

}  // namespace
