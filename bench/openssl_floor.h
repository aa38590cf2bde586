// The floor of a page's CPU time that a new TLS connection per page sets: OpenSSL's own
// client (`openssl s_time -new`: a full handshake with the client certificate for every
// connection, then its close, no request) against a local server, as the CPU milliseconds
// (user and system, as the benchmarks count their own) of one connection; and the same
// connections made by OpenSSL's client code in this process, one every 0.2 s on a thread
// of its own as a run's pages are, which finds its caches cold each time, where s_time's
// connections follow each other at once. Header-only, for the benchmarks; s_time runs as a
// child process whose output is read.
#pragma once

#include <openssl/ssl.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>

#include "base/file_descriptor.h"
#include "bench/process_usage.h"
#include "tests/support/loopback_address.h"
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

// One connection as s_time -new makes it on `context`: connect, handshake, close. False
// when it failed.
inline bool OpensslConnection(SSL_CTX* context, int port) {
  const FileDescriptor socketFd(socket(AF_INET, SOCK_STREAM, 0));
  const sockaddr_in address = LoopbackAddress(port);
  if (socketFd.get() < 0 ||
      connect(socketFd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return false;
  }
  const std::unique_ptr<SSL, decltype(&SSL_free)> tls(SSL_new(context), SSL_free);
  if (!tls || SSL_set_fd(tls.get(), socketFd.get()) != 1 || SSL_connect(tls.get()) != 1) {
    return false;
  }
  SSL_shutdown(tls.get());
  return true;
}

// The CPU milliseconds per connection of `count` connections to 127.0.0.1:`port` made as
// s_time -new makes them (one context with the client certificate and key, the server
// verified against the test CA, TLS 1.2 or later), each on a new thread `gap` after the
// one before; none when one failed. Call it with no other thread of this process busy.
inline std::optional<double> PacedOpensslConnectionMilliseconds(
    int port, int count = 40, std::chrono::milliseconds gap = std::chrono::milliseconds(200)) {
  const std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(SSL_CTX_new(TLS_client_method()),
                                                                   SSL_CTX_free);
  const std::string certs = TestCertsDir().string();
  if (!context || SSL_CTX_set_min_proto_version(context.get(), TLS1_2_VERSION) != 1 ||
      SSL_CTX_use_certificate_chain_file(context.get(), (certs + "/01cert.pem").c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(context.get(), (certs + "/01key-plain.pem").c_str(),
                                  SSL_FILETYPE_PEM) != 1 ||
      SSL_CTX_load_verify_locations(context.get(), (certs + "/ca.pem").c_str(), nullptr) != 1) {
    return std::nullopt;
  }
  SSL_CTX_set_verify(context.get(), SSL_VERIFY_PEER, nullptr);
  bool made = OpensslConnection(context.get(), port);  // loads what the first one needs
  double cpu = 0;
  for (int i = 0; i < count && made; ++i) {
    std::this_thread::sleep_for(gap);
    const double before = CpuSeconds();
    std::thread([&] { made = OpensslConnection(context.get(), port); }).join();
    cpu += CpuSeconds() - before;
  }
  return made && count > 0 ? std::optional<double>(cpu * 1000 / count) : std::nullopt;
}
