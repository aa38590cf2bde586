// The pass phrase file on POSIX systems: opened without following it into a terminal or
// waiting on a pipe, checked on the open descriptor (so the file checked is the file
// read), and read straight into locked pages.
#include <fcntl.h>
#include <openssl/crypto.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "app/messages.h"
#include "app/passphrase_file.h"
#include "base/file_descriptor.h"
#include "fetch/secret_platform.h"

namespace {

// Locked pages, cleansed and given back when the object goes.
class LockedBuffer {
 public:
  explicit LockedBuffer(std::size_t bytes) : pages_(AllocateSecretPages(bytes)) {}
  ~LockedBuffer() {
    OPENSSL_cleanse(pages_.data, pages_.size);
    ReleaseSecretPages(pages_);
  }
  LockedBuffer(const LockedBuffer&) = delete;
  LockedBuffer& operator=(const LockedBuffer&) = delete;
  char* data() const { return pages_.data; }

 private:
  SecretPages pages_;
};

PassphraseFileReading Refused(std::string_view text, const std::filesystem::path& file,
                              const std::string& detail = {}) {
  return {false, {}, std::string(text) + file.string() + detail};
}

std::string SystemReason(int error) { return ": " + std::generic_category().message(error); }

std::string Permissions(mode_t mode) {
  char text[16];
  std::snprintf(text, sizeof text, " (%04o)", static_cast<unsigned>(mode & 07777));
  return text;
}

// Reads up to `limit` bytes into `buffer`; the count, or -1 with errno set.
ssize_t ReadUpTo(int descriptor, char* buffer, std::size_t limit) {
  std::size_t total = 0;
  while (total < limit) {
    const ssize_t got = ::read(descriptor, buffer + total, limit - total);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    total += static_cast<std::size_t>(got);
  }
  return static_cast<ssize_t>(total);
}

}  // namespace

PassphraseFileReading ReadPassphraseFile(const std::filesystem::path& file) {
  const FileDescriptor descriptor(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (descriptor.get() < 0) return Refused(messages::kPassphraseFileNotOpened, file, SystemReason(errno));
  struct stat status {};
  if (::fstat(descriptor.get(), &status) != 0) {
    return Refused(messages::kPassphraseFileUnreadable, file, SystemReason(errno));
  }
  if (!S_ISREG(status.st_mode)) return Refused(messages::kPassphraseFileNotRegular, file);
  if (status.st_uid != ::geteuid()) return Refused(messages::kPassphraseFileOfAnotherUser, file);
  if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    return Refused(messages::kPassphraseFileNotOwnerOnly, file, Permissions(status.st_mode));
  }
  // One byte more than allowed tells a file that grew past the limit since fstat.
  const LockedBuffer buffer(kPassphraseFileMaxBytes + 1);
  const ssize_t size = ReadUpTo(descriptor.get(), buffer.data(), kPassphraseFileMaxBytes + 1);
  if (size < 0) return Refused(messages::kPassphraseFileUnreadable, file, SystemReason(errno));
  if (static_cast<std::size_t>(size) > kPassphraseFileMaxBytes) {
    return Refused(messages::kPassphraseFileTooLarge, file);
  }
  const std::string_view text =
      WithoutTrailingLineEnd({buffer.data(), static_cast<std::size_t>(size)});
  if (text.empty()) return Refused(messages::kPassphraseFileEmpty, file);
  return {true, SharedSecret::Copy(text), {}};
}
