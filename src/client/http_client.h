#pragma once
// The program's outbound HTTP: one small interface, with a libcurl backend
// on Linux (http_curl.cpp) and a WinHTTP backend on Windows
// (http_winhttp.cpp). No other file touches either library.
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace client {

// The request could not be formed at all (a malformed URL, a bad method);
// nothing was sent.
struct RequestNotBuilt : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The exchange failed before a whole answer head arrived: refused, reset,
// TLS failure, or the deadline passed.
struct ExchangeFailed : std::runtime_error {
  using std::runtime_error::runtime_error;
};

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpReply {
  int status = 0;
  // The body as far as it could be read: a failure or the deadline passing
  // after the answer head arrived keeps what was read and is not an error.
  std::string body;
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // Sends one request and waits for the whole answer, at most `deadline`
  // from the call. Only `headers` are added to what the protocol needs; a
  // request with a body has it sent with its length and no content type of
  // its own. Throws RequestNotBuilt or ExchangeFailed.
  virtual HttpReply send(const std::string& method, const std::string& url, const HttpHeaders& headers,
                         const std::optional<std::string>& body, std::chrono::milliseconds deadline) = 0;
};

// Throws RequestNotBuilt unless `method` is an HTTP token, as both backends need.
void requireValidMethod(const std::string& method);
// ASCII text compared without regard to case, as header names and URL schemes are.
bool equalsIgnoringCase(std::string_view a, std::string_view b);

// The League client's transport, shared by every thread: keep-alive
// connections are reused, the self-signed certificate and host name are not
// checked, and no proxy is used whatever the environment says.
std::shared_ptr<HttpClient> makeLeagueHttpClient();

// The web's transport: each call makes fresh connections with the system's
// proxy settings and certificate checks, and follows redirects.
std::shared_ptr<HttpClient> makeWebHttpClient();

}  // namespace client
