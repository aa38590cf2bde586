#include "tests/catalog_server/catalog_test_server.h"

#include <httplib.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <condition_variable>
#include <functional>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <strings.h>
#include <thread>


namespace {

const char* const kNotFoundPage =
    "<!DOCTYPE html>\n<html><head><title>Не найдено</title></head>"
    "<body><h1>Страница не найдена</h1></body></html>\n";

// The search resumes where the text was erased, since the rest has moved up to that place.
std::string WithoutHtmlEnd(std::string page) {
  const std::string end = "</html>";
  for (auto at = page.find(end); at != std::string::npos; at = page.find(end, at)) {
    page.erase(at, end.size());
  }
  // A target without a stored page arrives here empty; the stub still gives the client some HTML
  // that lacks its end.
  return page.empty() ? "<html><body>" : page;
}

// Encodes "?", "=" and "&" so that a target with a query stays one parameter value:
// "/producers?page=2" becomes "/producers%3Fpage%3D2". The unsigned type matters for UTF-8 bytes:
// a negative value would be invalid for isalnum and would index outside kHex.
std::string PercentEncoded(const std::string& text) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string out;
  for (const char character : text) {
    const auto c = static_cast<unsigned char>(character);
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' || c == '/') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// The whole state of a redirect chain travels in the URL, so the server remembers nothing between
// hops.
std::string RedirectTarget(int hopsLeft, const std::string& target) {
  return "/__redirect?left=" + std::to_string(hopsLeft) + "&to=" + PercentEncoded(target);
}

// An HTTP date (IMF-fixdate), "Sun, 06 Nov 1994 08:49:37 GMT", in English whatever
// the locale.
std::string HttpDate(std::chrono::system_clock::time_point moment) {
  // tm_wday counts from Sunday and tm_mon from January, both starting at 0, so the order of these
  // tables matters.
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t seconds = std::chrono::system_clock::to_time_t(moment);
  std::tm parts{};
  // Writes to a local struct, so handlers on several threads can format dates at once; gmtime
  // would share one buffer.
  gmtime_r(&seconds, &parts);
  char date[96];
  std::snprintf(date, sizeof date, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[parts.tm_wday],
                parts.tm_mday, kMonths[parts.tm_mon], parts.tm_year + 1900, parts.tm_hour,
                parts.tm_min, parts.tm_sec);
  return date;
}

// The answers given so far on the connection that the calling thread serves: the server
// serves each connection on one thread of its pool, from its first request to its close.
thread_local int tAnswersOnConnection = 0;

// Makes a complete answer the last of its connection: its body is sent by a provider that
// then fails, so that the server closes the connection without a word.
void CloseAfterSending(httplib::Response& res) {
  if (res.content_provider_ || res.body.empty()) return;
  auto body = std::make_shared<std::string>(std::move(res.body));
  res.body.clear();
  const std::string type = res.get_header_value("Content-Type");
  res.headers.erase("Content-Type");
  res.set_content_provider(body->size(), type.c_str(),
                           [body](size_t offset, size_t, httplib::DataSink& sink) {
                             sink.write(body->data() + offset, body->size() - offset);
                             return false;
                           });
}

// Takes no lock itself: callers pass the shared list while holding the mutex.
int CountOf(const std::vector<RecordedRequest>& requests, std::string_view target) {
  return static_cast<int>(std::count_if(requests.begin(), requests.end(),
                                        [&](const RecordedRequest& r) { return r.target == target; }));
}

}  // namespace

// `times` is the number of requests the fault covers; TakeFault treats a negative number as
// without end.
Fault Fault::WithStatus(int status, int times) {
  Fault f;
  f.kind = Kind::Status;
  f.status = status;
  f.times = times;
  return f;
}
Fault Fault::WithRetryAfter(int status, std::string retryAfter, int times) {
  Fault f = WithStatus(status, times);
  f.retryAfter = std::move(retryAfter);
  return f;
}
// Stores the distance, not a date: the header is computed when the fault is served, so a long
// setup does not shorten the delay.
Fault Fault::WithRetryAfterDate(int status, std::chrono::seconds fromNow, int times) {
  Fault f = WithStatus(status, times);
  f.retryAfterDateIn = fromNow;
  return f;
}
Fault Fault::WithoutHtmlEnd(int times) {
  Fault f;
  f.kind = Kind::NoHtmlEnd;
  f.times = times;
  return f;
}
Fault Fault::CutOffAfter(std::size_t sendBytes, int times, int status) {
  Fault f;
  f.kind = Kind::CutOff;
  f.status = status;
  f.sendBytes = sendBytes;
  f.times = times;
  return f;
}
Fault Fault::Redirects(int hops, int times) {
  Fault f;
  f.kind = Kind::RedirectChain;
  f.hops = hops;
  f.times = times;
  return f;
}
Fault Fault::RedirectToPlainHttp(int times) {
  Fault f;
  f.kind = Kind::RedirectToHttp;
  f.times = times;
  return f;
}
Fault Fault::RedirectTo(std::string location, int times) {
  Fault f;
  f.kind = Kind::RedirectTo;
  f.location = std::move(location);
  f.times = times;
  return f;
}
Fault Fault::Stalls(std::chrono::milliseconds stall, int times) {
  Fault f;
  f.kind = Kind::Stall;
  f.stall = stall;
  f.times = times;
  return f;
}

Fault Fault::Drips(std::chrono::milliseconds every, int times) {
  Fault f = Stalls(every, times);
  f.kind = Kind::Drip;
  return f;
}
Fault Fault::WithLongHeader(std::size_t bytes, int times) {
  Fault f;
  f.kind = Kind::LongHeader;
  f.sendBytes = bytes;
  f.times = times;
  return f;
}

// Header names compare without regard to case, and the first match wins. Equal sizes are checked
// first because a string_view need not end in a zero byte. A missing header and an empty one both
// give an empty string.
std::string RecordedRequest::Header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (key.size() == name.size() &&
        strncasecmp(key.data(), name.data(), name.size()) == 0) {
      return value;
    }
  }
  return {};
}

// The server's pool of connection threads, counting the connections it is handed.
class CountingTaskQueue final : public httplib::TaskQueue {
 public:
  CountingTaskQueue(std::mutex& mutex, std::condition_variable& changed, int& accepted, int& open)
      : mutex_(mutex), changed_(changed), accepted_(accepted), open_(open) {}

  void enqueue(std::function<void()> serve) override {
    {
      std::lock_guard lock(mutex_);
      ++accepted_;
      ++open_;
    }
    pool_.enqueue([this, serve = std::move(serve)] {
      tAnswersOnConnection = 0;
      serve();  // returns once the connection is closed
      {
        std::lock_guard lock(mutex_);
        --open_;
      }
      changed_.notify_all();
    });
  }
  void shutdown() override { pool_.shutdown(); }

 private:
  std::mutex& mutex_;
  std::condition_variable& changed_;
  int& accepted_;
  int& open_;
  httplib::ThreadPool pool_{CPPHTTPLIB_THREAD_POOL_COUNT};
};

struct CatalogTestServer::State {
  // Given a client CA file, httplib checks the certificates of clients against it.
  explicit State(const ServerTlsFiles& files)
      : server(files.certificate.c_str(), files.privateKey.c_str(), files.clientCa.c_str()) {}

  httplib::SSLServer server;
  int port = 0;
  std::thread listener;

  mutable std::mutex mutex;
  std::condition_variable stopped;
  std::condition_variable requested;  // a request has been recorded
  bool stopping = false;
  std::map<std::string, std::string> pages;
  std::map<std::string, std::vector<Fault>> faults;
  std::map<std::string, int> served;  // requests seen per target
  std::vector<RecordedRequest> requests;
  std::condition_variable connectionsChanged;  // a connection was closed
  int acceptedConnections = 0;
  int openConnections = 0;
  int answersPerConnection = 0;  // 0: no limit

  void Handle(const httplib::Request& req, httplib::Response& res);
  void EndConnectionIfDue(httplib::Response& res);
  void Record(const httplib::Request& req);
  bool TakeFault(const std::string& target, Fault& fault);
  std::string PageOf(const std::string& target, bool& found) const;
  void ServePage(const std::string& target, httplib::Response& res);
  void ServeFault(const std::string& target, const Fault& fault, httplib::Response& res);
  void ServeRedirectHop(const httplib::Request& req, httplib::Response& res);
  bool SleepUnlessStopped(std::chrono::milliseconds duration);
};

// The record is filled before the lock is taken, to hold it briefly. With parallel requests the
// list follows the order of locking, so the `at` times may be slightly out of order.
void CatalogTestServer::State::Record(const httplib::Request& req) {
  RecordedRequest record;
  record.target = req.target;
  record.at = std::chrono::steady_clock::now();
  for (const auto& header : req.headers) record.headers.push_back(header);
  {
    std::lock_guard lock(mutex);
    requests.push_back(std::move(record));
  }
  requested.notify_all();
}

// Finds the plan entry that covers this request by subtracting the earlier entries' counts. With A
// for 2 requests and then B for 1, requests 0 and 1 get A, request 2 gets B (2 - 2 = 0 < 1), and
// request 3 falls through to the normal page. Entries after one with negative `times` are not
// reached. The count rises even for targets without a fault.
bool CatalogTestServer::State::TakeFault(const std::string& target, Fault& fault) {
  std::lock_guard lock(mutex);
  int seen = served[target]++;
  const auto it = faults.find(target);
  if (it == faults.end()) return false;
  for (const Fault& next : it->second) {
    if (next.times < 0 || seen < next.times) {
      fault = next;
      return true;
    }
    seen -= next.times;
  }
  return false;
}

// Returns a copy, so SetPage may replace the text while an answer is being sent.
std::string CatalogTestServer::State::PageOf(const std::string& target, bool& found) const {
  std::lock_guard lock(mutex);
  const auto it = pages.find(target);
  found = it != pages.end();
  return found ? it->second : std::string();
}

void CatalogTestServer::State::ServePage(const std::string& target, httplib::Response& res) {
  bool found = false;
  std::string page = PageOf(target, found);
  if (!found) {
    res.status = 404;
    res.set_content(kNotFoundPage, "text/html; charset=utf-8");
    return;
  }
  res.status = 200;
  res.set_content(std::move(page), "text/html; charset=utf-8");
}

// True after the full duration, false once the server is stopping. The condition is tested before
// waiting, so a stall that begins after Stop ends at once. Waiting releases the mutex, so other
// requests go on meanwhile.
bool CatalogTestServer::State::SleepUnlessStopped(std::chrono::milliseconds duration) {
  std::unique_lock lock(mutex);
  return !stopped.wait_for(lock, duration, [this] { return stopping; });
}

void CatalogTestServer::State::ServeFault(const std::string& target, const Fault& fault,
                                          httplib::Response& res) {
  switch (fault.kind) {
    case Fault::Kind::Status:
      res.status = fault.status;
      if (fault.retryAfterDateIn) {
        res.set_header("Retry-After", HttpDate(std::chrono::system_clock::now() +
                                               *fault.retryAfterDateIn));
      } else if (!fault.retryAfter.empty()) {
        res.set_header("Retry-After", fault.retryAfter);
      }
      res.set_content("<html><body>Ошибка " + std::to_string(fault.status) + "</body></html>",
                      "text/html; charset=utf-8");
      return;
    case Fault::Kind::NoHtmlEnd: {
      bool found = false;
      res.status = 200;
      res.set_content(WithoutHtmlEnd(PageOf(target, found)), "text/html; charset=utf-8");
      return;
    }
    case Fault::Kind::CutOff: {
      bool found = false;
      auto page = std::make_shared<std::string>(PageOf(target, found));
      const std::size_t length = std::max<std::size_t>(page->size(), fault.sendBytes + 1);
      const std::size_t sendBytes = std::min(fault.sendBytes, page->size());
      res.status = fault.status;
      res.set_content_provider(length, "text/html; charset=utf-8",
                               [page, sendBytes](size_t offset, size_t, httplib::DataSink& sink) {
                                 if (offset == 0 && sendBytes > 0) sink.write(page->data(), sendBytes);
                                 return false;  // closes the connection early
                               });
      return;
    }
    case Fault::Kind::RedirectChain:
      if (fault.hops <= 0) return ServePage(target, res);
      res.set_redirect(RedirectTarget(fault.hops - 1, target), 302);
      return;
    case Fault::Kind::RedirectToHttp:
      res.set_redirect("http://127.0.0.1:" + std::to_string(port) + target, 302);
      return;
    case Fault::Kind::RedirectTo:
      res.set_redirect(fault.location, 302);
      return;
    case Fault::Kind::Stall:
      if (!SleepUnlessStopped(fault.stall)) {
        res.status = 503;
        return;
      }
      return ServePage(target, res);
    case Fault::Kind::Drip: {
      bool found = false;
      auto page = std::make_shared<std::string>(PageOf(target, found));
      res.status = 200;
      // Ends early, cutting the page short, once the server stops.
      res.set_content_provider(page->size(), "text/html; charset=utf-8",
                               [this, page, every = fault.stall](size_t offset, size_t,
                                                                 httplib::DataSink& sink) {
                                 if (!SleepUnlessStopped(every)) return false;
                                 return sink.write(page->data() + offset, 1);
                               });
      return;
    }
    case Fault::Kind::LongHeader:
      res.set_header("X-Long", std::string(fault.sendBytes, 'a'));
      return ServePage(target, res);
  }
}

// The final hop goes straight to ServePage, past TakeFault; otherwise an endless redirect fault
// would begin again. Hops are recorded under their own "/__redirect" targets, so RequestCount of
// the page counts only direct requests. A missing or unreadable "left" reads as 0 and ends the
// chain.
void CatalogTestServer::State::ServeRedirectHop(const httplib::Request& req,
                                                httplib::Response& res) {
  const std::string target = req.get_param_value("to");
  const int left = std::atoi(req.get_param_value("left").c_str());
  if (left > 0) {
    res.set_redirect(RedirectTarget(left - 1, target), 302);
  } else {
    ServePage(target, res);
  }
}

void CatalogTestServer::State::EndConnectionIfDue(httplib::Response& res) {
  ++tAnswersOnConnection;
  int most = 0;
  {
    std::lock_guard lock(mutex);
    most = answersPerConnection;
  }
  if (most > 0 && tAnswersOnConnection >= most) CloseAfterSending(res);
}

void CatalogTestServer::State::Handle(const httplib::Request& req, httplib::Response& res) {
  // Recording comes first, so WaitForRequest can return while the answer is still stalled.
  Record(req);
  if (req.path == "/__redirect") return ServeRedirectHop(req, res);
  Fault fault;
  // Faults match the full target with its query: one set for "/producers" does not touch
  // "/producers?page=2".
  if (TakeFault(req.target, fault)) return ServeFault(req.target, fault, res);
  ServePage(req.target, res);
}

CatalogTestServer::CatalogTestServer(const ServerTlsFiles& files, int port,
                                     std::chrono::seconds idleTimeout)
    : state_(std::make_unique<State>(files)) {
  State& s = *state_;
  if (!s.server.is_valid()) {
    throw std::runtime_error("catalog server: cannot load the certificates from " +
                             files.certificate.parent_path().string());
  }
  // Resumed TLS sessions need a session id context when client certificates are checked.
  static const unsigned char kSessionContext[] = "catalog-test-server";
  SSL_CTX_set_session_id_context(s.server.ssl_context(), kSessionContext,
                                 sizeof kSessionContext - 1);
  // Each segment goes out at once, as web servers send their answers: otherwise the body,
  // written after the header, waits for the client's delayed acknowledgement (40 ms).
  s.server.set_tcp_nodelay(true);
  s.server.set_read_timeout(std::chrono::seconds(5));
  s.server.set_keep_alive_timeout(idleTimeout.count());
  s.server.set_keep_alive_max_count(std::numeric_limits<int>::max());
  s.server.new_task_queue = [&s] {
    return new CountingTaskQueue(s.mutex, s.connectionsChanged, s.acceptedConnections,
                                 s.openConnections);
  };
  s.server.Get(".*", [&s](const httplib::Request& req, httplib::Response& res) {
    s.Handle(req, res);
    s.EndConnectionIfDue(res);
  });
  if (port == 0) {
    s.port = s.server.bind_to_any_port("127.0.0.1");
  } else if (s.server.bind_to_port("127.0.0.1", port)) {
    s.port = port;
  } else {
    s.port = -1;
  }
  if (s.port <= 0) throw std::runtime_error("catalog server: cannot bind 127.0.0.1");
  s.listener = std::thread([&s] { s.server.listen_after_bind(); });
  // stop() is lost on a server that is not running yet: wait until it runs.
  for (int i = 0; i < 5000 && !s.server.is_running(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

CatalogTestServer::~CatalogTestServer() { Stop(); }

// May be called again, as the destructor does after an explicit call: the join is skipped once
// done. The flag is set under the mutex so that a handler about to wait cannot miss it. Pages and
// records remain readable afterwards.
void CatalogTestServer::Stop() {
  State& s = *state_;
  {
    std::lock_guard lock(s.mutex);
    s.stopping = true;
  }
  s.stopped.notify_all();
  s.server.stop();
  if (s.listener.joinable()) s.listener.join();
}

int CatalogTestServer::Port() const { return state_->port; }

std::string CatalogTestServer::BaseUrl() const {
  return "https://127.0.0.1:" + std::to_string(state_->port);
}

// The target is appended unchanged, so it must start with "/" and already be encoded.
std::string CatalogTestServer::Url(std::string_view target) const {
  return BaseUrl() + std::string(target);
}

void CatalogTestServer::SetPage(const std::string& target, std::string html) {
  std::lock_guard lock(state_->mutex);
  state_->pages[target] = std::move(html);
}

// Adds to the stored pages: the same targets are replaced, the others stay.
void CatalogTestServer::SetPages(const std::map<std::string, std::string>& pages) {
  std::lock_guard lock(state_->mutex);
  for (const auto& [target, html] : pages) state_->pages[target] = html;
}

void CatalogTestServer::SetFault(const std::string& target, Fault fault) {
  SetFaults(target, {std::move(fault)});
}

void CatalogTestServer::SetFaults(const std::string& target, std::vector<Fault> faults) {
  std::lock_guard lock(state_->mutex);
  // Plan and counter change under one lock, so no request meets the new plan with the old count.
  // An empty list makes the target behave normally.
  state_->faults[target] = std::move(faults);
  state_->served[target] = 0;
}

void CatalogTestServer::ClearFault(const std::string& target) {
  std::lock_guard lock(state_->mutex);
  state_->faults.erase(target);
}

// Returns a copy that the caller can read without the lock while requests keep arriving.
std::vector<RecordedRequest> CatalogTestServer::Requests() const {
  std::lock_guard lock(state_->mutex);
  return state_->requests;
}

int CatalogTestServer::RequestCount(std::string_view target) const {
  std::lock_guard lock(state_->mutex);
  return CountOf(state_->requests, target);
}

// Counts the requests since the server was created, including those before this call. False when
// the bound passes first. The condition runs with the mutex held, so it must read the list
// directly: calling Requests() there would lock the mutex twice.
bool CatalogTestServer::WaitForRequests(std::size_t count, std::chrono::milliseconds bound) const {
  std::unique_lock lock(state_->mutex);
  return state_->requested.wait_for(lock, bound, [&] { return state_->requests.size() >= count; });
}

int CatalogTestServer::ConnectionCount() const {
  std::lock_guard lock(state_->mutex);
  return state_->acceptedConnections;
}

int CatalogTestServer::OpenConnectionCount() const {
  std::lock_guard lock(state_->mutex);
  return state_->openConnections;
}

bool CatalogTestServer::WaitUntilConnectionsClosed(std::chrono::milliseconds bound) const {
  std::unique_lock lock(state_->mutex);
  return state_->connectionsChanged.wait_for(lock, bound,
                                             [&] { return state_->openConnections == 0; });
}

int CatalogTestServer::ResumedHandshakeCount() const {
  return static_cast<int>(SSL_CTX_sess_hits(state_->server.ssl_context()));
}

void CatalogTestServer::CloseConnectionsAfter(int answers) {
  std::lock_guard lock(state_->mutex);
  state_->answersPerConnection = answers;
}

// A matching request recorded earlier satisfies this at once; to wait for a further one, compare
// counts instead.
bool CatalogTestServer::WaitForRequest(std::string_view target,
                                       std::chrono::milliseconds bound) const {
  std::unique_lock lock(state_->mutex);
  return state_->requested.wait_for(lock, bound,
                                    [&] { return CountOf(state_->requests, target) > 0; });
}
