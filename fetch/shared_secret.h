// A secret (the client key's pass phrase) held once for the whole program: its bytes live
// in pages from AllocateSecretPages (locked, left out of dumps and child processes) and are
// cleansed when the last handle goes. Copies of a SharedSecret share those bytes, so a
// FetchConfig handed to every worker copies no secret.
//
// Threads: the bytes never change after Copy(); any thread may read them through its own
// handle. Errors: Copy throws std::bad_alloc when no memory can be had; a secret whose
// pages could not be locked is held all the same (Locked() tells). Never log or show it.
#pragma once

#include <memory>
#include <string_view>

class SharedSecret {
 public:
  SharedSecret() = default;  // no secret: empty
  static SharedSecret Copy(std::string_view text);

  std::string_view View() const noexcept;
  const char* CString() const noexcept;  // NUL-terminated; "" when there is none
  bool Empty() const noexcept { return View().empty(); }
  bool Locked() const noexcept;

 private:
  struct Holder;
  std::shared_ptr<const Holder> holder_;
};
