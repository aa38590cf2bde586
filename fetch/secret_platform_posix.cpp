/*
 * Shields secrets with Linux process limits, environment wiping and private memory mappings. The
 * pages come from mmap rather than the heap, so locking and the dump and fork advice cover whole
 * pages that hold nothing else. The lock result travels in SecretPages and tells the release
 * whether to unlock.
 */
#include "fetch/secret_platform.h"

#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

extern char** environ;

bool DisableCoreDumps() noexcept {
  const rlimit none{0, 0};
  // The result is kept rather than returned, so prctl is tried even when the limit cannot be set.
  const bool noCore = setrlimit(RLIMIT_CORE, &none) == 0;
  return prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0 && noCore;
}

void WipeEnvironmentVariable(const char* name) noexcept {
  const std::string_view wanted(name);
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    // The '=' test keeps the name "KEY" from matching "KEY_FILE=x"; the size test keeps the index
    // in range.
    if (text.size() > wanted.size() && text.starts_with(wanted) && text[wanted.size()] == '=') {
      char* value = *entry + wanted.size() + 1;
      // The wipe must come before unsetenv, which removes the entry without clearing its bytes.
      // The loop then goes on, since a name can occur twice.
      explicit_bzero(value, std::strlen(value));
    }
  }
  unsetenv(name);
}

SecretPages AllocateSecretPages(std::size_t bytes) {
  const long pageSize = sysconf(_SC_PAGESIZE);
  const std::size_t page = pageSize > 0 ? static_cast<std::size_t>(pageSize) : 4096;
  SecretPages pages;
  // One byte or more is always left over: with 4096-byte pages, 0 and 4095 give 4096, and 4096
  // gives 8192. SharedSecret relies on it for the closing NUL.
  pages.size = (bytes / page + 1) * page;
  void* data = mmap(nullptr, pages.size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                    -1, 0);
  if (data == MAP_FAILED) throw std::bad_alloc();
  pages.data = static_cast<char*>(data);
  // The advice is optional, so its failure is ignored.
  madvise(data, pages.size, MADV_DONTDUMP);
  madvise(data, pages.size, MADV_DONTFORK);
  pages.locked = mlock(data, pages.size) == 0;
  return pages;
}

void ReleaseSecretPages(const SecretPages& pages) noexcept {
  if (pages.data == nullptr) return;
  if (pages.locked) munlock(pages.data, pages.size);
  munmap(pages.data, pages.size);
}
