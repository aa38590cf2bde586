/*
 * Tries an HTTPS request with the client certificate and turns its outcome, or the reason a key
 * did not open, into a verdict with a text for the user. When the connection broke without a clear
 * cause, CheckConnection asks once more over TLS 1.2 to learn whether the certificate was refused.
 * The result is then matched in a fixed order: abandoned, answered, and last the failures by their
 * curl code. KeyAnswer makes no request.
 */
#include "app/connection_check.h"

#include <array>
#include <variant>

#include "fetch/https_get.h"
#include "fetch/proxy_file.h"
#include "fetch/redirect_location.h"
#include "text/case_fold.h"

namespace {

std::string Quoted(const std::filesystem::path& path) { return "«" + path.string() + "»"; }

// A TLS alert the server sends when it does not take the client's certificate (TLS 1.2 in
// the handshake, TLS 1.3 after it, on the first read).
bool CertificateAlert(const HttpsGetOutcome& got) {
  // The text is searched only under codes that a refusal can arrive with, so the word
  // "certificate" in another failure, such as an untrusted server, does not count.
  if (got.code != CURLE_SSL_CONNECT_ERROR && got.code != CURLE_RECV_ERROR &&
      got.code != CURLE_SEND_ERROR && got.code != CURLE_SSL_CERTPROBLEM)
    return false;
  const std::string text = FoldCase(got.failure);
  if (text.find("alert") == std::string::npos) return false;
  constexpr std::array kAlerts = {"certificate", "unknown ca", "handshake failure", "access denied"};
  for (const char* alert : kAlerts)
    if (text.find(alert) != std::string::npos) return true;
  return false;
}

// Rounds up and gives at least 1: 20000 ms is "20", 1500 ms is "2" ((1500 + 999) / 1000), 0 ms is
// "1".
std::string Seconds(std::chrono::milliseconds limit) {
  return std::to_string(std::max<long long>(1, (limit.count() + 999) / 1000));
}

// One GET of the site's address; a client that cannot be set up gives its reason.
std::variant<HttpsGetOutcome, std::string> GetOnce(const FetchConfig& config, const std::string& baseUrl,
                                                   std::stop_token abandon) {
  try {
    HttpsGet client(config, ReadProxyFile(config.proxyFile).Address(), {});
    return client.Get(baseUrl + "/", abandon);
  } catch (const std::runtime_error& error) {
    return std::string("Не удалось проверить соединение: ") + error.what();
  }
}

// Whether the connection broke after it was made, as a server that refuses the client
// certificate over TLS 1.3 may leave it, rather than for a reason of its own.
bool CutAfterConnecting(const HttpsGetOutcome& got) {
  // The listed codes already say what happened, so a second request would add nothing. Another
  // code counts as a cut unless its text already holds the alert.
  switch (got.code) {
    case CURLE_OK:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_ABORTED_BY_CALLBACK:
      return false;
    default:
      return !CertificateAlert(got);
  }
}

}  // namespace

ConnectionAnswer KeyAnswer(const KeyUnlocking& unlocking, const FetchConfig& config) {
  using enum ConnectionVerdict;
  const std::string cert = Quoted(config.certFile), key = Quoted(config.keyFile);
  switch (unlocking.outcome) {
    case KeyCheckOutcome::PassphraseMissing:
      return {PassphraseNeeded, "Нужен пароль к ключу " + key + ": без него соединение не проверить"};
    case KeyCheckOutcome::PassphraseWrong:
      return {PassphraseNeeded, "Пароль к ключу " + key + " не подошёл"};
    case KeyCheckOutcome::CertificateMissing:
      return {KeyFiles, "Не найден файл сертификата " + cert};
    case KeyCheckOutcome::CertificateUnreadable:
      return {KeyFiles, "Не удалось прочитать сертификат " + cert};
    case KeyCheckOutcome::KeyMissing:
      return {KeyFiles, "Не найден файл ключа " + key};
    case KeyCheckOutcome::KeyUnreadable:
      return {KeyFiles, "Не удалось прочитать ключ " + key};
    case KeyCheckOutcome::KeyNotOfCertificate:
      return {KeyFiles, "Ключ " + key + " не подходит к сертификату " + cert};
    case KeyCheckOutcome::Usable:
      break;
  }
  // Usable has no text of its own here, so the answer carries whatever `refusal` holds.
  return {Failed, unlocking.refusal};
}


ConnectionAnswer CheckConnection(FetchConfig config, const std::string& baseUrl,
                                 std::chrono::milliseconds limit, std::stop_token abandon) {
  using enum ConnectionVerdict;
  // `config` is a copy, so neither these limits nor `tls12Only` below reach the caller's settings.
  config.timings.connectTimeout = config.timings.noDataTimeout = config.timings.attemptTimeout = limit;
  auto first = GetOnce(config, baseUrl, abandon);
  if (const auto* failure = std::get_if<std::string>(&first)) return {Failed, *failure};
  HttpsGetOutcome got = std::get<HttpsGetOutcome>(first);
  if (CutAfterConnecting(got) && !abandon.stop_requested()) {
    // Over TLS 1.2 the server tells inside the handshake why it will not go on.
    config.tls12Only = true;
    auto again = GetOnce(config, baseUrl, abandon);
    // The second outcome counts only if it shows a certificate alert. Otherwise the first one
    // stays, even when TLS 1.2 connected, because it was made with the caller's own TLS setting.
    if (auto* second = std::get_if<HttpsGetOutcome>(&again); second && CertificateAlert(*second))
      got = std::move(*second);
  }
  // Tested before the other verdicts, so a stopped request is not told as a failure; one that
  // finished just as the stop came is dropped too.
  if (got.aborted || abandon.stop_requested()) return {Abandoned, {}};
  if (got.status > 0 && got.code == CURLE_OK) {
    if (got.status < 400) return {Connected, "Соединение с сайтом установлено"};
    // An HTTP error still proves the connection: 403 gives Connected, with the status and the
    // failure text, if there is one, added.
    return {Connected, "Соединение с сайтом установлено; на адрес сайта он ответил: " +
                           std::to_string(got.status) + (got.failure.empty() ? "" : " " + got.failure)};
  }
  const std::string origin = OriginText(baseUrl).value_or(baseUrl);
  if (got.code == CURLE_OPERATION_TIMEDOUT) return {NoAnswer, "Сервер не ответил за " + Seconds(limit) + " с"};
  if (got.code == CURLE_PEER_FAILED_VERIFICATION)
    return {ServerUntrusted, "Сертификат сервера " + origin +
                                 " не заслуживает доверия: укажите файл центра сертификации (CA), "
                                 "которым он подписан"};
  if (CertificateAlert(got)) return {CertificateRefused, "Сервер не принял сертификат " + Quoted(config.certFile)};
  if (got.code == CURLE_COULDNT_RESOLVE_HOST) return {Failed, "Не найден сайт " + origin};
  if (got.code == CURLE_COULDNT_CONNECT) return {Failed, "Сервер " + origin + " не принимает соединения"};
  return {Failed, "Не удалось соединиться с сайтом " + origin + ": " + got.failure};
}
