// The local catalog site for tests and the demo: an HTTPS server on 127.0.0.1 that
// requires a client certificate and checks it against a client CA, serving pages held in
// memory by request target (path and query), with faults injected per target and a log
// of every request.
//
// Lifetime: the constructor binds an ephemeral port (or the one given) and starts
// serving on a thread of its own; it throws std::runtime_error when the certificates
// cannot be loaded or the port cannot be bound. Stop() (also the destructor) ends every
// stalled response at once and waits until the server's threads have ended.
//
// Threads: every member may be called from any thread while the server runs; pages and
// faults set take effect with the next request.
//
// A target without a page gets 404 "Not Found" with a small HTML body.
//
// Connections: the server sends without delay (TCP_NODELAY, as web servers do), answers
// any number of requests on a connection and closes it when it has been idle for
// `idleTimeout`; it counts the TCP connections it accepted and the TLS handshakes that
// resumed a session. CloseConnectionsAfter(n) makes it close each
// connection, without a word, right after the n-th answer on it: the answer is complete,
// announces no close, and no TLS close alert follows.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A fault served in place of a target's page, for the first `times` requests of the
// target (every request when `times` is negative); after that the page is served.
struct Fault {
  enum class Kind {
    Status,          // the status `status` with its standard reason phrase, a small body,
                     // and `retryAfter` as the Retry-After field unless it is empty; or,
                     // when `retryAfterDateIn` is set, the HTTP date that much later than
                     // the moment the answer is made
    NoHtmlEnd,       // the page with every "</html>" taken out
    CutOff,          // the status `status`, Content-Length of the whole page, then
                     // `sendBytes` bytes and close
    RedirectChain,   // `hops` redirections in a row, then the page
    RedirectToHttp,  // a redirection to the same target over plain http
    RedirectTo,      // a redirection with `location` as its Location, exactly as given
    Stall,           // nothing sent for `stall`, then the page
    Drip,            // the page with its Content-Length, one byte every `stall`
    LongHeader,      // the page with a header line of `sendBytes` bytes
  };
  Kind kind = Kind::Status;
  int status = 0;
  int hops = 0;
  std::size_t sendBytes = 0;
  std::chrono::milliseconds stall{0};
  std::string retryAfter;
  std::optional<std::chrono::seconds> retryAfterDateIn;
  std::string location;
  int times = -1;

  static Fault WithStatus(int status, int times = -1);
  static Fault WithRetryAfter(int status, std::string retryAfter, int times = -1);
  static Fault WithRetryAfterDate(int status, std::chrono::seconds fromNow, int times = -1);
  static Fault WithoutHtmlEnd(int times = -1);
  static Fault CutOffAfter(std::size_t sendBytes, int times = -1, int status = 200);
  static Fault Redirects(int hops, int times = -1);
  static Fault RedirectToPlainHttp(int times = -1);
  static Fault RedirectTo(std::string location, int times = -1);
  static Fault Stalls(std::chrono::milliseconds stall, int times = -1);
  static Fault Drips(std::chrono::milliseconds every, int times = -1);
  static Fault WithLongHeader(std::size_t bytes, int times = -1);
};

struct RecordedRequest {
  std::string target;  // path and query as sent
  std::chrono::steady_clock::time_point at;  // when it arrived
  std::vector<std::pair<std::string, std::string>> headers;  // in the order received
  // The value of the first header named `name` (any letter case); empty when none.
  std::string Header(std::string_view name) const;
};

struct ServerTlsFiles {
  std::filesystem::path certificate;  // PEM
  std::filesystem::path privateKey;   // PEM, not encrypted
  std::filesystem::path clientCa;     // client certificates must chain to this CA
};

// The test certificates' server identity (defined with the test certificates, so only in
// the catalog_test_server library, not in the demo's build of the server): Trusted (server.pem, from ca.pem) or Untrusted
// (other-server.pem, from a CA the client does not know); client CA ca.pem for both.
enum class ServerIdentity { Trusted, Untrusted };
ServerTlsFiles TestServerTlsFiles(ServerIdentity identity);

class CatalogTestServer {
 public:
  explicit CatalogTestServer(ServerIdentity identity = ServerIdentity::Trusted,
                             std::chrono::seconds idleTimeout = std::chrono::seconds(1));
  CatalogTestServer(const ServerTlsFiles& files, int port,  // port 0: ephemeral
                    std::chrono::seconds idleTimeout = std::chrono::seconds(1));
  ~CatalogTestServer();

  CatalogTestServer(const CatalogTestServer&) = delete;
  CatalogTestServer& operator=(const CatalogTestServer&) = delete;

  int Port() const;
  std::string BaseUrl() const;                    // "https://127.0.0.1:<port>"
  std::string Url(std::string_view target) const;  // BaseUrl() + target

  void SetPage(const std::string& target, std::string html);
  void SetPages(const std::map<std::string, std::string>& pages);
  void SetFault(const std::string& target, Fault fault);
  // Faults served one after the other: each for its `times` requests of the target (the
  // first with negative `times` for all that follow), then the page.
  void SetFaults(const std::string& target, std::vector<Fault> faults);
  void ClearFault(const std::string& target);

  std::vector<RecordedRequest> Requests() const;
  int RequestCount(std::string_view target) const;  // requests of exactly this target
  // Wait until `count` requests in all, or one of `target`, have come; false when `bound`
  // passed first.
  bool WaitForRequests(std::size_t count, std::chrono::milliseconds bound) const;
  bool WaitForRequest(std::string_view target, std::chrono::milliseconds bound) const;

  int ConnectionCount() const;      // TCP connections accepted so far
  int OpenConnectionCount() const;  // of them, those the server has not closed yet
  // Wait until every accepted connection is closed; false when `bound` passed first.
  bool WaitUntilConnectionsClosed(std::chrono::milliseconds bound) const;
  int ResumedHandshakeCount() const;  // TLS handshakes that resumed an earlier session
  // Closes each connection right after its `answers`-th answer (one with a body); 0:
  // keeps connections open as usual. Takes effect with the next answer.
  void CloseConnectionsAfter(int answers);

  void Stop();

 private:
  struct State;
  std::unique_ptr<State> state_;
};
