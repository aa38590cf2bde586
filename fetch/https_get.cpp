#include "fetch/https_get.h"

#include <strings.h>

#include <algorithm>
#include <stdexcept>

#include "fetch/callback_guard.h"
#include "fetch/redirect_location.h"
#include "fetch/retry_after.h"

namespace {

const char* const kUserAgent =
    "Mozilla/5.0 (Windows NT 6.1; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/74.0.3729.108 Safari/537.36";

// curl_easy_setopt is variadic and converts nothing, so `value` must already have the type the
// option reads: numeric options need a long, hence 0L, 1L and the casts at the calls.
template <typename Value>
void Set(CURL* handle, CURLoption option, Value value, const char* name) {
  const CURLcode code = curl_easy_setopt(handle, option, value);
  if (code != CURLE_OK) {
    throw std::runtime_error(std::string("libcurl refuses ") + name + ": " +
                             curl_easy_strerror(code));
  }
}

// Rounds up, and to at least 1, because a low-speed time of 0 would switch the time-out off: 1500
// ms gives 2 s, 120000 ms gives 120 s, 0 ms gives 1 s.
long WholeSeconds(std::chrono::milliseconds duration) {
  const auto seconds = (duration.count() + 999) / 1000;
  return static_cast<long>(std::max<decltype(seconds)>(1, seconds));
}

// Changes of location followed for one page at most.
constexpr int kMostRedirects = 5;

struct StatusLine {
  long code = 0;
  std::string reason;  // "" when the line has none
};

// The code and reason phrase of a status line ("HTTP/1.1 404 Not Found").
StatusLine ReadStatusLine(std::string_view line) {
  // Drops the line end first, so that "HTTP/2 200 \r\n" ends after the code and yields an empty
  // reason.
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ')) {
    line.remove_suffix(1);
  }
  StatusLine status;
  const auto afterVersion = line.find(' ');
  if (afterVersion == std::string_view::npos) return status;
  // Reads at most three digits. In "HTTP/1.1 404 Not Found" the first blank is at 8, so places 9
  // to 11 give 404; the next blank, at 12, starts the reason "Not Found".
  for (std::size_t at = afterVersion + 1; at < line.size() && at < afterVersion + 4; ++at) {
    if (line[at] < '0' || line[at] > '9') break;
    status.code = status.code * 10 + (line[at] - '0');
  }
  const auto afterCode = line.find(' ', afterVersion + 1);
  if (afterCode != std::string_view::npos) status.reason = line.substr(afterCode + 1);
  return status;
}

// The value of header line `line` ("Name: value\r\n") when it is the field `name` (any
// letter case), without the blanks around it.
std::optional<std::string_view> HeaderValue(std::string_view line, std::string_view name) {
  // The length test comes first: it keeps line[name.size()] inside the view, which has no
  // terminator. Requiring the colon right there keeps a longer field name with the same beginning
  // from matching.
  if (line.size() <= name.size() || line[name.size()] != ':' ||
      strncasecmp(line.data(), name.data(), name.size()) != 0) {
    return std::nullopt;
  }
  std::string_view value = line.substr(name.size() + 1);
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!value.empty() && blank(value.front())) value.remove_prefix(1);
  while (!value.empty() && blank(value.back())) value.remove_suffix(1);
  return value;
}

// The cast keeps bytes above 127, as in UTF-8 text, from counting as negative and being cut off as
// blanks.
std::string WithoutTrailingBlanks(std::string text) {
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.pop_back();
  return text;
}

}  // namespace

// One request and its response; a followed redirect makes a new one.
struct HttpsGet::Transfer {
  // Of the response under way:
  StatusLine status;
  std::optional<std::string> location;
  std::optional<std::string> retryAfter;
  std::string body;
  bool headersEnded = false;  // its blank line has come

  std::size_t maxBodyBytes = 0;
  bool overLimit = false;
  std::stop_token abort;
  const ClientIdentity* identity = nullptr;  // installed into each new TLS context
  const TrustStore* trust = nullptr;         // likewise
  std::exception_ptr callbackError;          // what made a callback fail the transfer

  // A change of location, followed by the client; its own body is not kept.
  bool Redirects() const {
    // A 3xx status without a usable Location, such as 304, is a final response: its body is kept
    // and Get() returns it.
    return status.code >= 300 && status.code < 400 && location && !location->empty();
  }
};

HttpsGet::HttpsGet(const FetchConfig& config, const std::string& proxyAddress,
                   const std::vector<std::string>& customHeaders)
    : maxBodyBytes_(config.maxBodyBytes),
      attemptTimeout_(config.timings.attemptTimeout),
      connections_(config.connections),
      handle_(curl_easy_init(), curl_easy_cleanup),
      headers_(nullptr, curl_slist_free_all) {
  if (!handle_) throw std::runtime_error("libcurl cannot create a transfer handle");
  SetUp(config, proxyAddress);
  SetHeaders(customHeaders);
}

HttpsGet::~HttpsGet() = default;

void HttpsGet::SetUp(const FetchConfig& config, const std::string& proxyAddress) {
  CURL* h = handle_.get();
  Set(h, CURLOPT_NOSIGNAL, 1L, "NOSIGNAL");
  Set(h, CURLOPT_ERRORBUFFER, errorText_, "ERRORBUFFER");
  Set(h, CURLOPT_HTTPGET, 1L, "HTTPGET");
  Set(h, CURLOPT_PROTOCOLS_STR, "https", "PROTOCOLS_STR");
  // Redirects are followed by Get(), which keeps them on the origin of the page.
  Set(h, CURLOPT_FOLLOWLOCATION, 0L, "FOLLOWLOCATION");
  const long tlsVersions =
      static_cast<long>(CURL_SSLVERSION_TLSv1_2) |
      (config.tls12Only ? static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_2) : 0L);
  Set(h, CURLOPT_SSLVERSION, tlsVersions, "SSLVERSION");
  Set(h, CURLOPT_SSL_VERIFYPEER, 1L, "SSL_VERIFYPEER");
  Set(h, CURLOPT_SSL_VERIFYHOST, 2L, "SSL_VERIFYHOST");
  SetTrust(config);
  SetClientIdentity(config);
  if (identity_ || trust_) {
    Set(h, CURLOPT_SSL_CTX_FUNCTION, &HttpsGet::OnTlsContext, "SSL_CTX_FUNCTION");
  }
  Set(h, CURLOPT_USERAGENT, kUserAgent, "USERAGENT");
  Set(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(config.timings.connectTimeout.count()),
      "CONNECTTIMEOUT_MS");
  Set(h, CURLOPT_LOW_SPEED_LIMIT, 1L, "LOW_SPEED_LIMIT");
  Set(h, CURLOPT_LOW_SPEED_TIME, WholeSeconds(config.timings.noDataTimeout), "LOW_SPEED_TIME");
  Set(h, CURLOPT_PROXY, proxyAddress.c_str(), "PROXY");
  if (!proxyAddress.empty()) Set(h, CURLOPT_NOPROXY, "", "NOPROXY");
  Set(h, CURLOPT_WRITEFUNCTION, &HttpsGet::OnBody, "WRITEFUNCTION");
  Set(h, CURLOPT_HEADERFUNCTION, &HttpsGet::OnHeader, "HEADERFUNCTION");
  Set(h, CURLOPT_XFERINFOFUNCTION, &HttpsGet::OnProgress, "XFERINFOFUNCTION");
  Set(h, CURLOPT_NOPROGRESS, 0L, "NOPROGRESS");
}

void HttpsGet::SetTrust(const FetchConfig& config) {
  CURL* h = handle_.get();
  trust_ = TrustStore::Cached(config);
  // With the shared store installed into each context, libcurl loads nothing itself;
  // without it, libcurl looks the folder up on demand and loads the extra file, if any.
  const bool shared = trust_ != nullptr;
  Set(h, CURLOPT_CAPATH, shared ? nullptr : config.caFolder.c_str(), "CAPATH");
  Set(h, CURLOPT_CAINFO, shared || config.caFile.empty() ? nullptr : config.caFile.c_str(),
      "CAINFO");
}

void HttpsGet::SetClientIdentity(const FetchConfig& config) {
  CURL* h = handle_.get();
  identity_ = ClientIdentity::Cached(config, trust_);
  if (identity_) return;
  // Files that cannot be decoded here: the TLS library loads them and says what is wrong.
  Set(h, CURLOPT_SSLCERT, config.certFile.c_str(), "SSLCERT");
  Set(h, CURLOPT_SSLCERTTYPE, "PEM", "SSLCERTTYPE");
  Set(h, CURLOPT_SSLKEY, config.keyFile.c_str(), "SSLKEY");
  Set(h, CURLOPT_SSLKEYTYPE, "PEM", "SSLKEYTYPE");
  // Empty without a pass phrase: OpenSSL would otherwise ask for one on the terminal.
  Set(h, CURLOPT_KEYPASSWD, config.keyPassphrase.CString(), "KEYPASSWD");
}

// libcurl calls this for each new TLS context before the handshake. A result other than CURLE_OK
// fails the transfer, so no connection goes ahead with only part of the trust or identity
// installed.
CURLcode HttpsGet::OnTlsContext(CURL*, void* context, void* transfer) noexcept {
  auto& t = *static_cast<Transfer*>(transfer);
  auto* tls = static_cast<SSL_CTX*>(context);
  return GuardCallback(t.callbackError, CURLE_SSL_CERTPROBLEM, [&] {
    if (t.trust != nullptr && !t.trust->InstallInto(tls)) return CURLE_SSL_CACERT_BADFILE;
    if (t.identity != nullptr && !t.identity->InstallInto(tls)) return CURLE_SSL_CERTPROBLEM;
    return CURLE_OK;
  });
}

void HttpsGet::SetHeaders(const std::vector<std::string>& customHeaders) {
  auto append = [this](const std::string& line) {
    // Appending to a list returns its head, usually the pointer headers_ already owns. Hence
    // release() before reset(), which would otherwise free the list just extended; when appending
    // fails, headers_ still owns the old list.
    curl_slist* grown = curl_slist_append(headers_.get(), line.c_str());
    if (grown == nullptr) throw std::runtime_error("libcurl cannot store a request header");
    headers_.release();
    headers_.reset(grown);
  };
  // Replaces the Accept line libcurl would send by itself.
  append("Accept: text/html, */*");
  for (const std::string& line : customHeaders) append(line);
  // libcurl does not copy the list, so headers_ has to keep it for as long as requests are made.
  Set(handle_.get(), CURLOPT_HTTPHEADER, headers_.get(), "HTTPHEADER");
}

size_t HttpsGet::OnBody(char* data, size_t size, size_t count, void* transfer) noexcept {
  auto& t = *static_cast<Transfer*>(transfer);
  return GuardCallback(t.callbackError, size_t{0}, [&]() -> size_t {
    const size_t bytes = size * count;
    // Reports the redirect's body as taken, since a smaller count would fail the transfer; nothing
    // is stored, and it does not count towards the limit.
    if (t.Redirects()) return bytes;
    // Checked before appending, so the stored body never exceeds the limit; a body of exactly
    // maxBodyBytes passes.
    if (t.body.size() + bytes > t.maxBodyBytes) {
      t.overLimit = true;
      return 0;  // fails the transfer
    }
    t.body.append(data, bytes);
    return bytes;
  });
}

size_t HttpsGet::OnHeader(char* data, size_t size, size_t count, void* transfer) noexcept {
  auto& t = *static_cast<Transfer*>(transfer);
  return GuardCallback(t.callbackError, size_t{0}, [&] {
    const std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {  // a new response: an interim one, or the final one
      t.status = ReadStatusLine(line);
      t.location.reset();
      t.retryAfter.reset();
      t.body.clear();
      t.headersEnded = false;
    } else if (line == "\r\n" || line == "\n") {
      t.headersEnded = true;
    } else if (auto location = HeaderValue(line, "Location"); location && !t.location) {
      t.location.emplace(*location);
    } else if (auto retryAfter = HeaderValue(line, "Retry-After"); retryAfter && !t.retryAfter) {
      t.retryAfter.emplace(*retryAfter);
    }
    return size * count;
  });
}

int HttpsGet::OnProgress(void* transfer, curl_off_t, curl_off_t, curl_off_t, curl_off_t) noexcept {
  auto& t = *static_cast<Transfer*>(transfer);
  // A value other than 0 makes libcurl end with CURLE_ABORTED_BY_CALLBACK.
  return GuardCallback(t.callbackError, 1, [&] { return t.abort.stop_requested() ? 1 : 0; });
}

HttpsGetOutcome HttpsGet::Get(const std::string& url, std::stop_token abort) {
  // Every request of the page names the page itself: a followed redirect stays on its
  // origin, so the Referer tells that origin nothing it does not know.
  if (curl_easy_setopt(handle_.get(), CURLOPT_REFERER, url.c_str()) != CURLE_OK) {
    return Refused(0, "libcurl refuses the address");
  }
  const ConnectionShare::Lease kept(connections_.get(), handle_.get());
  std::string address = url;
  const auto deadline = std::chrono::steady_clock::now() + attemptTimeout_;
  for (int redirects = 0;; ++redirects) {
    Transfer transfer;
    transfer.maxBodyBytes = maxBodyBytes_;
    transfer.abort = abort;
    transfer.identity = identity_.get();
    transfer.trust = trust_.get();
    if (!Prepare(address, transfer, deadline)) return Refused(0, "libcurl refuses the address");
    const CURLcode code = curl_easy_perform(handle_.get());
    if (code != CURLE_OK || !transfer.Redirects()) return Outcome(code, transfer);
    const long status = transfer.status.code;
    if (redirects == kMostRedirects) {
      return Refused(status, "Maximum (" + std::to_string(kMostRedirects) + ") redirects followed");
    }
    std::optional<std::string> next = ResolveLocation(address, *transfer.location);
    if (!next) return Refused(status, "Redirect to an address that cannot be read");
    if (!SameOrigin(*next, url)) {
      return Refused(status, "Redirect to another site refused: " + *next);
    }
    address = std::move(*next);
  }
}

// Each request of the attempt gets what is left of the attempt's time (a request always
// gets a millisecond: libcurl takes 0 for no limit).
bool HttpsGet::Prepare(const std::string& address, Transfer& transfer,
                       std::chrono::steady_clock::time_point deadline) {
  CURL* h = handle_.get();
  errorText_[0] = '\0';
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  const long leftMs = static_cast<long>(std::max<std::chrono::milliseconds::rep>(1, left.count()));
  return curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, leftMs) == CURLE_OK &&
         curl_easy_setopt(h, CURLOPT_URL, address.c_str()) == CURLE_OK &&
         curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer) == CURLE_OK &&
         curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer) == CURLE_OK &&
         curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer) == CURLE_OK &&
         ((!identity_ && !trust_) ||
          curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA, &transfer) == CURLE_OK);
}

HttpsGetOutcome HttpsGet::Refused(long status, std::string failure) {
  HttpsGetOutcome outcome;
  outcome.status = status;
  outcome.failure = std::move(failure);
  return outcome;
}

HttpsGetOutcome HttpsGet::Outcome(CURLcode code, Transfer& transfer) {
  HttpsGetOutcome outcome;
  outcome.code = code;
  curl_easy_getinfo(handle_.get(), CURLINFO_RESPONSE_CODE, &outcome.status);
  outcome.body = std::move(transfer.body);
  if ((outcome.status == 429 || outcome.status == 503) && transfer.retryAfter) {
    outcome.retryAfter = ParseRetryAfter(*transfer.retryAfter, std::chrono::system_clock::now());
  }
  if (code == CURLE_OK) {
    const long status = outcome.status;
    outcome.completed = status < 400 || status == 401 || status == 407;
    if (!outcome.completed) outcome.failure = std::move(transfer.status.reason);
    return outcome;
  }
  outcome.aborted = code == CURLE_ABORTED_BY_CALLBACK && !transfer.callbackError;
  outcome.truncated = code == CURLE_PARTIAL_FILE;
  if (transfer.callbackError) {
    outcome.failure = ExceptionText(transfer.callbackError, "Failure while receiving the response");
  } else if (transfer.overLimit) {
    outcome.failure = "Response body larger than " + std::to_string(maxBodyBytes_) + " bytes";
  } else if (code == CURLE_OUT_OF_MEMORY && errorText_[0] == '\0' && !transfer.headersEnded) {
    // libcurl's only word for a header line past its buffer is "Out of memory".
    outcome.failure = "Response header line longer than " +
                      std::to_string(CURL_MAX_HTTP_HEADER) + " bytes";
  } else {
    outcome.failure = WithoutTrailingBlanks(errorText_[0] != '\0' ? errorText_
                                                                  : curl_easy_strerror(code));
  }
  if (outcome.failure.empty()) outcome.failure = curl_easy_strerror(code);
  return outcome;
}
