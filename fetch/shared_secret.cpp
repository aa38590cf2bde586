/*
 * Holds the secret in one reference-counted Holder, which copies its text into secret pages once
 * and clears them when the last handle goes. A handle without a Holder reads as empty and not
 * locked.
 */
#include "fetch/shared_secret.h"

#include <openssl/crypto.h>

#include <cstring>

#include "fetch/secret_platform.h"

struct SharedSecret::Holder {
  SecretPages pages;
  std::size_t size = 0;

  explicit Holder(std::string_view text)
      : pages(AllocateSecretPages(text.size())), size(text.size()) {
    // The pages are zeroed, so a NUL follows the text.
    if (!text.empty()) std::memcpy(pages.data, text.data(), text.size());
  }
  ~Holder() {
    // Must precede the release, which unmaps the pages. OPENSSL_cleanse is used because a plain
    // memset before freeing may be optimised away.
    OPENSSL_cleanse(pages.data, pages.size);
    ReleaseSecretPages(pages);
  }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;
};

SharedSecret SharedSecret::Copy(std::string_view text) {
  SharedSecret secret;
  secret.holder_ = std::make_shared<const Holder>(text);
  return secret;
}

std::string_view SharedSecret::View() const noexcept {
  return holder_ ? std::string_view(holder_->pages.data, holder_->size) : std::string_view();
}

// A NUL inside the secret ends this string early, while View() still gives the full length.
const char* SharedSecret::CString() const noexcept { return holder_ ? holder_->pages.data : ""; }

bool SharedSecret::Locked() const noexcept { return holder_ && holder_->pages.locked; }
