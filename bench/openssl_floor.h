// The floor of a page's CPU time that a new TLS connection per page sets: OpenSSL's own
// client (`openssl s_time -new`, a full handshake with the client certificate for every
// connection, and a GET of "/") against a local server, as the CPU milliseconds (user and
// system, as the benchmarks count their own) of one connection. Header-only, for the
// benchmarks; it starts the openssl program as a child process and reads what it prints.
#pragma once

#include <cstdio>
#include <optional>
#include <regex>
#include <string>

#include "bench/process_usage.h"
#include "tests/support/test_certs.h"

// The CPU milliseconds per connection of `openssl s_time -new` for `seconds` against the
// server at 127.0.0.1:`port`; none when it failed. Call it with no other child running.
inline std::optional<double> OpensslConnectionMilliseconds(int port, int seconds = 5) {
  const std::string command = "openssl s_time -connect 127.0.0.1:" + std::to_string(port) +
                              " -new -time " + std::to_string(seconds) +
                              " -cert '" + (TestCertsDir() / "01cert.pem").string() +
                              "' -key '" + (TestCertsDir() / "01key-plain.pem").string() +
                              "' -CAfile '" + (TestCertsDir() / "ca.pem").string() +
                              "' 2>/dev/null";
  const rusage before = Usage(RUSAGE_CHILDREN);
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string output;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  ::pclose(pipe);
  const rusage after = Usage(RUSAGE_CHILDREN);
  // "2345 connections in 5.01s; 468.06 connections/user sec, bytes read 0"
  const std::regex made(R"(([0-9]+) connections in [0-9.]+s)");
  std::smatch found;
  if (!std::regex_search(output, found, made)) return std::nullopt;
  const double connections = std::stod(found[1]);
  const double cpu = Seconds(after.ru_utime, after.ru_stime) - Seconds(before.ru_utime, before.ru_stime);
  return connections > 0 ? std::optional<double>(cpu * 1000 / connections) : std::nullopt;
}
