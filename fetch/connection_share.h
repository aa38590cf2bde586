// The connections that one run keeps open between its pages, with their TLS sessions and
// resolved names: a page may go over a connection that an earlier page of the run left
// open, and a new connection resumes a TLS session instead of a full handshake. Made by a
// run that is to keep its connections and handed to its workers through FetchConfig; each
// worker still makes its own transfer handle and TLS settings.
//
// libcurl keeps them in share objects (CURLSH with the connection cache, the TLS sessions
// and the name cache). libcurl 7.88 does not support one connection cache used by threads
// at the same time (CURLSHOPT_SHARE(3); its KNOWN_BUGS 11.11): looking for a connection to
// reuse reads the connections that other transfers are making or using, outside its
// locks. So no libcurl share is ever used by two transfers at once: each HTTPS GET borrows
// one that no other GET holds (a Lease), for the whole GET, and gives it back at its end;
// when every one is lent, a new one is made. The listing phase's parallel GETs thus hold
// one share each, and a later GET borrows the share that came back last, whose connection
// is the most recently used. libcurl's lock callbacks are not needed: a share passes from
// one thread to the next only through this object's mutex.
//
// Threads: every member may be called from any thread. Ownership: the run and its workers'
// HTTPS clients share the object (std::shared_ptr); a lease must end before the object
// does. Close() ends every connection kept; the run calls it when its workers are gone,
// and the destructor closes what is still open. Errors: nothing is thrown; a share that
// libcurl cannot make or attach leaves the GET without one, as when nothing is kept.
#pragma once

#include <curl/curl.h>

#include <cstddef>
#include <memory>
#include <vector>

#include "base/thread_safety.h"

class ConnectionShare {
 public:
  ConnectionShare();
  ~ConnectionShare();

  ConnectionShare(const ConnectionShare&) = delete;
  ConnectionShare& operator=(const ConnectionShare&) = delete;

  // One libcurl share attached to one transfer handle, from construction to destruction.
  // The handle must not be transferring when the lease ends.
  class Lease {
   public:
    // Attaches one of `owner`'s shares to `handle`; none when `owner` is null or closed,
    // or libcurl refuses (the handle then keeps connections of its own, as without).
    Lease(ConnectionShare* owner, CURL* handle) noexcept;
    // Detaches the share from the handle and gives it back.
    ~Lease();

    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;

   private:
    ConnectionShare* owner_;
    CURL* handle_;
    CURLSH* share_ = nullptr;
  };

  // Closes every kept connection and forgets the TLS sessions; a share lent now is closed
  // when it comes back, and no share is lent afterwards.
  void Close() EXCLUDES(mutex_);

  // How many libcurl shares were made so far: the most GETs that held one at once.
  std::size_t SharesMade() const EXCLUDES(mutex_);

 private:
  struct Cleanup {
    void operator()(CURLSH* share) const noexcept;
  };
  using CurlShare = std::unique_ptr<CURLSH, Cleanup>;

  static CurlShare MakeShare();
  CURLSH* Lend() EXCLUDES(mutex_);
  void GiveBack(CURLSH* share) noexcept EXCLUDES(mutex_);

  mutable Mutex mutex_;
  std::vector<CurlShare> idle_ GUARDED_BY(mutex_);  // the last given back at the end
  std::vector<CurlShare> lent_ GUARDED_BY(mutex_);
  std::size_t made_ GUARDED_BY(mutex_) = 0;
  bool closed_ GUARDED_BY(mutex_) = false;
};
