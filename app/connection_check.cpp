#include "app/connection_check.h"

#include <array>

#include "fetch/https_get.h"
#include "fetch/proxy_file.h"
#include "fetch/redirect_location.h"
#include "text/case_fold.h"

namespace {

std::string Quoted(const std::filesystem::path& path) { return "«" + path.string() + "»"; }

// A TLS alert the server sends when it does not take the client's certificate (TLS 1.2 in
// the handshake, TLS 1.3 after it, on the first read).
bool CertificateAlert(const HttpsGetOutcome& got) {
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

std::string Seconds(std::chrono::milliseconds limit) {
  return std::to_string(std::max<long long>(1, (limit.count() + 999) / 1000));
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
  return {Failed, unlocking.refusal};
}

ConnectionAnswer CheckConnection(FetchConfig config, const std::string& baseUrl,
                                 std::chrono::milliseconds limit, std::stop_token abandon) {
  using enum ConnectionVerdict;
  config.timings.connectTimeout = config.timings.noDataTimeout = config.timings.attemptTimeout = limit;
  HttpsGetOutcome got;
  try {
    HttpsGet client(config, ReadProxyFile(config.proxyFile).Address(), {});
    got = client.Get(baseUrl + "/", abandon);
  } catch (const std::runtime_error& error) {
    return {Failed, std::string("Не удалось проверить соединение: ") + error.what()};
  }
  if (got.aborted || abandon.stop_requested()) return {Abandoned, {}};
  if (got.status > 0 && got.code == CURLE_OK) {
    if (got.status < 400) return {Connected, "Соединение с сайтом установлено"};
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
