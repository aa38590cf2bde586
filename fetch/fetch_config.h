// How a page fetch worker is set up: the client certificate, the trust, the proxy file,
// the timings and the connections kept between pages. The timings are the program's
// constants; tests shorten them here.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

#include "fetch/shared_secret.h"

class ConnectionShare;

struct FetchTimings {
  int attempts = 100;                                  // attempts per page
  std::chrono::milliseconds retryPause{15000};         // after each failed attempt
  // A wait asked for by Retry-After is at least retryPause and at most this.
  std::chrono::milliseconds longestRetryAfter{600000};
  std::chrono::milliseconds finalWait{3000};           // after the last failed attempt
  std::chrono::milliseconds noDataTimeout{120000};     // no data arriving for this long
  std::chrono::milliseconds connectTimeout{120000};    // connect and TLS handshake
  // A whole attempt, redirects included, however its data trickles in: one that has not
  // completed by then fails as the client's time-out does, and is tried again.
  std::chrono::milliseconds attemptTimeout{600000};
};

struct FetchConfig {
  std::filesystem::path certFile = "01cert.pem";  // relative to the working directory
  std::filesystem::path keyFile = "01key.pem";    // relative to the working directory
  SharedSecret keyPassphrase;                     // secret: never logged or shown
  std::filesystem::path caFile;                   // extra trusted CA (PEM); empty: none
  std::filesystem::path caFolder = "/etc/ssl/certs";  // the system's CAs, by hashed names
  std::filesystem::path proxyFile;                // proxy.txt beside the executable
  std::size_t maxBodyBytes = 64u << 20;           // a larger body fails the attempt
  FetchTimings timings;
  // The run's kept connections (connection_share.h); null: every page on a connection of
  // its own, closed after it.
  std::shared_ptr<ConnectionShare> connections;
  // TLS 1.2 and no later: a server that refuses the client certificate says so inside the
  // handshake, where TLS 1.3 may cut the connection after it (the connection check's
  // second try; runs leave it off).
  bool tls12Only = false;
};
