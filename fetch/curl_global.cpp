/*
 * Ties libcurl's process-wide start and clean-up to one object's lifetime; a failed start throws,
 * so no clean-up follows.
 */
#include "fetch/curl_global.h"

#include <curl/curl.h>

#include <stdexcept>
#include <string>

CurlGlobal::CurlGlobal() {
  const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (code != CURLE_OK) {
    throw std::runtime_error(std::string("libcurl cannot start: ") + curl_easy_strerror(code));
  }
}

CurlGlobal::~CurlGlobal() { curl_global_cleanup(); }
