// What the operating system offers to keep a secret from other processes and from crash
// dumps: core dumps off, the environment block overwritten, and memory pages locked out
// of swap and left out of dumps and of child processes. The POSIX (Linux) version is
// secret_platform_posix.cpp; a port to another system replaces that file only.
//
// Threads: DisableCoreDumps and WipeEnvironmentVariable act on the whole process and the
// environment, which is not thread-safe: call them before any thread starts. The page
// functions may be called from any thread.
// Errors: everything here is best effort and reports what it could not do;
// AllocateSecretPages throws std::bad_alloc when no memory can be had at all.
#pragma once

#include <cstddef>

// Turns core dumps off for the process, which also keeps other processes of the user from
// attaching to it or reading its memory. True when every step succeeded.
bool DisableCoreDumps() noexcept;

// Overwrites the bytes of every value of environment variable `name` in place, where the
// process's environment block holds them, then removes the variable.
void WipeEnvironmentVariable(const char* name) noexcept;

struct SecretPages {
  char* data = nullptr;
  std::size_t size = 0;  // whole pages
  bool locked = false;   // kept out of swap
};

// Zeroed pages for at least `bytes` bytes (one page for none), locked in memory and left
// out of core dumps and child processes where the system allows.
SecretPages AllocateSecretPages(std::size_t bytes);

// Unlocks and gives back pages of AllocateSecretPages; the caller has cleansed them.
void ReleaseSecretPages(const SecretPages& pages) noexcept;
