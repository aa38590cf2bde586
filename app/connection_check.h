// "Проверить соединение" of the settings dialog: one GET of the site's address with the
// client certificate, as a run's first request would make it (the proxy of proxy.txt, the
// trust of the settings), answered in plain Russian: connected; the server did not take
// the certificate; the server's certificate is not trusted; no answer within the limit;
// the pass phrase is needed; or what else went wrong.
//
// Threads: CheckConnection blocks for up to `limit` (and returns within about a second once
// `abandon` is requested): call it off the window thread. KeyAnswer is pure. Errors:
// nothing is thrown beyond std::bad_alloc; every outcome is an answer. No pass phrase
// appears in any text.
#pragma once

#include <chrono>
#include <stop_token>
#include <string>

#include "app/key_unlock.h"
#include "fetch/fetch_config.h"

// How long the check waits for the server by default.
inline constexpr std::chrono::milliseconds kConnectionCheckTime{20000};

enum class ConnectionVerdict {
  Connected,           // the site answered (with any status)
  CertificateRefused,  // the server did not take the client certificate
  ServerUntrusted,     // the server's certificate is not trusted
  NoAnswer,            // nothing within the limit
  PassphraseNeeded,    // the key is encrypted and no pass phrase opened it
  KeyFiles,            // the certificate or key file is missing, unreadable or mismatched
  Failed,              // anything else: the text says what
  Abandoned,           // `abandon` was requested
};

struct ConnectionAnswer {
  ConnectionVerdict verdict = ConnectionVerdict::Failed;
  std::string text;
};

// The answer for a key that did not open; `config` names the files.
ConnectionAnswer KeyAnswer(const KeyUnlocking& unlocking, const FetchConfig& config);

// One GET of `baseUrl` + "/" with `config` (its pass phrase the one that opens the key),
// every time-out of it `limit`.
ConnectionAnswer CheckConnection(FetchConfig config, const std::string& baseUrl,
                                 std::chrono::milliseconds limit, std::stop_token abandon);
