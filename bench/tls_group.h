// The key exchange group that a handshake with the local catalog server settles on under
// this process's OpenSSL configuration, for the benchmarks to print beside their figures:
// what a handshake costs depends on it (this machine's configuration may put a group first
// that costs several times what another does), and the server and the client read the same
// configuration. One handshake without a client certificate and without checking the
// server's, which only tells the group: the server refuses it after the group is settled.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>

#include <memory>
#include <string>

#include "base/file_descriptor.h"

inline std::string NegotiatedTlsGroup(int port) {
  const std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(SSL_CTX_new(TLS_client_method()),
                                                                   SSL_CTX_free);
  if (!context) return "unknown (no TLS context)";
  const FileDescriptor socketFd(socket(AF_INET, SOCK_STREAM, 0));
  if (socketFd.get() < 0) return "unknown (no socket)";
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(socketFd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return "unknown (no connection)";
  }
  const std::unique_ptr<SSL, decltype(&SSL_free)> tls(SSL_new(context.get()), SSL_free);
  if (!tls || SSL_set_fd(tls.get(), socketFd.get()) != 1 || SSL_connect(tls.get()) != 1) {
    return "unknown (no handshake)";
  }
  const int nid = static_cast<int>(SSL_get_negotiated_group(tls.get()));
  const char* name = SSL_group_to_name(tls.get(), nid);
  return name != nullptr ? name : "unknown (unnamed group)";
}
