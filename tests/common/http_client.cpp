/*
 * Performs blocking HTTP requests on one curl handle and gathers each answer into a TestResponse.
 * The handle lives as long as its TestHttp and carries the kept connection from request to
 * request, while options are set afresh each time. The callbacks write straight into the response,
 * so it is filled while curl_easy_perform runs.
 */
#include "common/http_client.h"

#include <curl/curl.h>

#include <algorithm>

// With exceptions turned off, a body that is not JSON gives a discarded value, which callers can
// test with is_discarded().
nlohmann::json TestResponse::json() const { return nlohmann::json::parse(body, nullptr, false); }

namespace {
size_t collectBody(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// Curl passes one header line per call. The status line holds no colon and is skipped; a repeated
// name keeps its last value.
size_t collectHeader(char* data, size_t size, size_t count, void* out) {
  std::string line(data, size * count);
  auto colon = line.find(':');
  if (colon != std::string::npos) {
    std::string name = line.substr(0, colon);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    std::string value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(" \t"));
    value.erase(value.find_last_not_of(" \t\r\n") + 1);
    (*static_cast<std::map<std::string, std::string>*>(out))[name] = value;
  }
  // Returning any other count would make curl abort the transfer.
  return size * count;
}
}  // namespace

TestHttp::TestHttp() : handle_(curl_easy_init()) {}
TestHttp::~TestHttp() { curl_easy_cleanup(static_cast<CURL*>(handle_)); }

TestResponse TestHttp::request(const std::string& method, const std::string& url,
                               const std::vector<std::string>& headers, const std::string* body, long timeoutMs) {
  CURL* curl = static_cast<CURL*>(handle_);
  // Clears the previous request's options, such as a body or NOBODY, but keeps the open connection
  // for reuse.
  curl_easy_reset(curl);
  TestResponse response;
  curl_slist* list = nullptr;
  for (const auto& header : headers) list = curl_slist_append(list, header.c_str());
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 0L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // NOBODY makes curl send HEAD and not wait for a body, which a custom method name alone would
  // not do.
  if (method == "HEAD") {
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  } else {
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
  }
  if (body) {
    // Curl does not copy these bytes; the caller's string outlives the transfer because perform
    // blocks.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body->data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
  }
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collectBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response.body);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, collectHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &response.headers);
  CURLcode code = curl_easy_perform(curl);
  if (code == CURLE_OK) {
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
  } else {
    response.error = curl_easy_strerror(code);
  }
  long opened = 0;
  // Counts connections opened by this transfer alone: 0 when the kept one was reused.
  curl_easy_getinfo(curl, CURLINFO_NUM_CONNECTS, &opened);
  connections_ += opened;
  curl_slist_free_all(list);
  return response;
}
