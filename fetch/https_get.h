// One HTTPS GET at a time on one libcurl easy handle, set up for the catalog site: the
// TLS client certificate and its key, server verification against the system's CA folder
// and the extra CA file, TLS 1.2 or later, https only, the request headers, the proxy, the
// time-outs (connecting, no data for a while, and the whole attempt: FetchTimings) and a
// limit on the body size. A response header line longer than libcurl takes fails with a
// text that says so. Redirects are followed here, not by libcurl: at
// most 5 changes of location, and only within the origin (scheme, host, port) of the URL
// asked for; one that leaves it fails the GET before any request goes elsewhere.
//
// Threads: an HttpsGet is created, used and destroyed on one thread (the worker's).
// Errors: the constructor throws std::runtime_error when libcurl refuses the set-up;
// Get() never throws beyond std::bad_alloc and reports every failure in its outcome.
// The client certificate and key come decoded from ClientIdentity's cache when they can
// be decoded; otherwise libcurl loads the files (with the pass phrase) and reports why it
// cannot. Likewise the trusted certificates come from TrustStore's shared store, and
// libcurl loads the CA file and folder itself only when that store cannot be made. The
// pass phrase appears in no message.
//
// Kept connections: with the run's ConnectionShare in the set-up, each Get() borrows one
// of its libcurl shares for all its requests, so that it may go over a connection an
// earlier GET left open (libcurl reuses one only for the same scheme, host, port, proxy
// and TLS options, and checks that it is still open first) and a new connection resumes
// a TLS session. libcurl's matching does not see the identity and the trust store that
// the TLS context callback installs; every client of a run installs the same ones (cached
// by their files), so a connection opened by one is right for the others. A certificate
// or key changed on disk during a run reaches only new connections with a full handshake.
// Without a share, the handle's connections are its own and close with it.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "fetch/client_identity.h"
#include "fetch/connection_share.h"
#include "fetch/fetch_config.h"
#include "fetch/trust_store.h"

struct HttpsGetOutcome {
  bool completed = false;  // a response with a final status below 400, or 401 or 407
  bool truncated = false;  // the connection closed before the announced end of the body
  bool aborted = false;    // ended by the abort request
  long status = 0;         // the last response's status code; 0 when none arrived
  CURLcode code = CURLE_OK;  // libcurl's code for the last request (CURLE_OK: a response came)
  std::string body;        // what arrived of the final response's body
  // Why the GET did not complete: libcurl's message, or the final response's reason
  // phrase for a status of 400 or above (empty when the status line has none).
  std::string failure;
  // How long the server asks to wait before the next request (its Retry-After), for a
  // final status of 429 or 503 that carries a readable one; otherwise none.
  std::optional<std::chrono::seconds> retryAfter;

  // Whether a body cut short may still count as the page when it holds the page end: only
  // below 400, so that an error page cut short is never taken for the page.
  bool CutShortMayCount() const { return truncated && status < 400; }
};

class HttpsGet {
 public:
  // proxyAddress: "host:port", or empty for a direct connection (proxy variables of the
  // environment are not used). customHeaders: complete header lines sent after the
  // client's own.
  HttpsGet(const FetchConfig& config, const std::string& proxyAddress,
           const std::vector<std::string>& customHeaders);
  ~HttpsGet();

  HttpsGet(const HttpsGet&) = delete;
  HttpsGet& operator=(const HttpsGet&) = delete;

  // GETs `url`, following redirects on its origin, every request with Referer `url`. A
  // transfer under way ends within about a second once `abort` is requested.
  HttpsGetOutcome Get(const std::string& url, std::stop_token abort);

 private:
  struct Transfer;
  // Called from libcurl's frames: they let no exception out and fail the transfer instead.
  static size_t OnBody(char* data, size_t size, size_t count, void* transfer) noexcept;
  static size_t OnHeader(char* data, size_t size, size_t count, void* transfer) noexcept;
  static int OnProgress(void* transfer, curl_off_t, curl_off_t, curl_off_t, curl_off_t) noexcept;
  static CURLcode OnTlsContext(CURL* handle, void* context, void* transfer) noexcept;

  void SetUp(const FetchConfig& config, const std::string& proxyAddress);
  void SetTrust(const FetchConfig& config);
  void SetClientIdentity(const FetchConfig& config);
  void SetHeaders(const std::vector<std::string>& customHeaders);
  bool Prepare(const std::string& address, Transfer& transfer,
               std::chrono::steady_clock::time_point deadline);
  static HttpsGetOutcome Refused(long status, std::string failure);
  HttpsGetOutcome Outcome(CURLcode code, Transfer& transfer);

  std::size_t maxBodyBytes_;
  std::chrono::milliseconds attemptTimeout_;
  std::shared_ptr<const ClientIdentity> identity_;  // decoded once for all workers
  std::shared_ptr<const TrustStore> trust_;         // one store for all workers
  std::shared_ptr<ConnectionShare> connections_;    // the run's kept connections, or null
  std::unique_ptr<CURL, void (*)(CURL*)> handle_;
  std::unique_ptr<curl_slist, void (*)(curl_slist*)> headers_;
  char errorText_[CURL_ERROR_SIZE] = {};
};
