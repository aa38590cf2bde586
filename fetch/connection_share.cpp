#include "fetch/connection_share.h"

#include <algorithm>
#include <utility>

void ConnectionShare::Cleanup::operator()(CURLSH* share) const noexcept {
  // No handle is attached any more (each lease detached its own), so libcurl closes the
  // share's connections and frees it.
  curl_share_cleanup(share);
}

ConnectionShare::ConnectionShare() = default;

ConnectionShare::~ConnectionShare() = default;

ConnectionShare::CurlShare ConnectionShare::MakeShare() {
  CurlShare share(curl_share_init());
  if (!share) return nullptr;
  for (const curl_lock_data kept :
       {CURL_LOCK_DATA_CONNECT, CURL_LOCK_DATA_SSL_SESSION, CURL_LOCK_DATA_DNS}) {
    if (curl_share_setopt(share.get(), CURLSHOPT_SHARE, kept) != CURLSHE_OK) return nullptr;
  }
  return share;
}

CURLSH* ConnectionShare::Lend() {
  {
    MutexLock lock(mutex_);
    if (closed_) return nullptr;
    if (!idle_.empty()) {
      lent_.reserve(lent_.size() + 1);  // the only step that may throw
      lent_.push_back(std::move(idle_.back()));
      idle_.pop_back();
      return lent_.back().get();
    }
  }
  CurlShare share = MakeShare();  // outside the lock: other GETs need not wait for it
  if (!share) return nullptr;
  MutexLock lock(mutex_);
  if (closed_) return nullptr;
  // Room for every share to come back without an allocation.
  idle_.reserve(idle_.size() + lent_.size() + 1);
  lent_.reserve(lent_.size() + 1);
  ++made_;
  lent_.push_back(std::move(share));
  return lent_.back().get();
}

void ConnectionShare::GiveBack(CURLSH* share) noexcept {
  CurlShare closing;
  {
    MutexLock lock(mutex_);
    const auto it = std::find_if(lent_.begin(), lent_.end(),
                                 [share](const CurlShare& lent) { return lent.get() == share; });
    if (it == lent_.end()) return;
    CurlShare back = std::move(*it);
    lent_.erase(it);
    if (closed_) {
      closing = std::move(back);
    } else {
      idle_.push_back(std::move(back));  // into the room reserved when it was made
    }
  }
  // `closing` ends here, outside the lock: closing its connections may take a moment.
}

void ConnectionShare::Close() {
  std::vector<CurlShare> closing;
  {
    MutexLock lock(mutex_);
    closed_ = true;
    closing.swap(idle_);
  }
}

std::size_t ConnectionShare::SharesMade() const {
  MutexLock lock(mutex_);
  return made_;
}

ConnectionShare::Lease::Lease(ConnectionShare* owner, CURL* handle) noexcept
    : owner_(owner), handle_(handle) {
  if (owner_ == nullptr) return;
  try {
    share_ = owner_->Lend();
  } catch (...) {
    share_ = nullptr;  // out of memory: this GET keeps nothing
  }
  if (share_ != nullptr && curl_easy_setopt(handle_, CURLOPT_SHARE, share_) != CURLE_OK) {
    owner_->GiveBack(share_);
    share_ = nullptr;
  }
}

ConnectionShare::Lease::~Lease() {
  if (share_ == nullptr) return;
  curl_easy_setopt(handle_, CURLOPT_SHARE, nullptr);
  owner_->GiveBack(share_);
}
