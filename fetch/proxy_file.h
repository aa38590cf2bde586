// The optional proxy file (proxy.txt beside the executable): its first line names the
// proxy as host, a colon and port. The line is split at its first colon and neither part
// is trimmed. A missing, empty or unreadable file, an empty first line or one without a
// colon all mean a direct connection.
//
// Contract: a pure read of the file, callable from any thread; it never throws beyond
// std::bad_alloc.
#pragma once

#include <filesystem>
#include <string>

struct ProxySetting {
  std::string firstLine;  // the first line as read (no line end); empty when none
  bool useProxy = false;  // the line holds a colon
  std::string host;       // the text before the first colon
  std::string port;       // all of the text after it

  // "host:port" for the HTTP client when useProxy; empty otherwise.
  std::string Address() const { return useProxy ? host + ":" + port : std::string(); }
};

// The first line ends at CR LF, a lone CR or a lone LF; a UTF-8 byte-order mark at the
// start of the file is not part of it.
ProxySetting ParseProxyText(const std::string& fileText);

ProxySetting ReadProxyFile(const std::filesystem::path& file);
