#pragma once
// The program's outbound HTTP: one small interface, with a libcurl backend
// on Linux (http_curl.cpp) and a WinHTTP backend on Windows
// (http_winhttp.cpp). No other file touches either library.
#include <chrono>
#include <cstddef>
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

// The exchange failed before a whole answer head arrived (refused, reset,
// TLS failure, or the deadline passed), or the answer's body was larger
// than the caller takes.
struct ExchangeFailed : std::runtime_error {
  using std::runtime_error::runtime_error;
};

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpReply {
  int status = 0;
  // The body as far as it could be read: a failure or the deadline passing
  // after the answer head arrived keeps what was read and is not an error
  // (a body over the limit is).
  std::string body;
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // Sends one request and waits for the whole answer, at most `deadline`
  // from the call. Only `headers` are added to what the protocol needs; a
  // request with a body has it sent with its length and no content type of
  // its own. The answer's body may hold at most `bodyLimit` bytes once
  // decoded: a larger stated length fails before the body is read, and a
  // body that grows past the limit fails as soon as it does, so a hostile
  // server costs no more memory than that. Throws RequestNotBuilt or
  // ExchangeFailed.
  virtual HttpReply send(const std::string& method, const std::string& url, const HttpHeaders& headers,
                         const std::optional<std::string>& body, std::chrono::milliseconds deadline,
                         std::size_t bodyLimit) = 0;
};

// Throws RequestNotBuilt unless `method` is an HTTP token, as both backends need.
void requireValidMethod(const std::string& method);
// ASCII text compared without regard to case, as header names and URL schemes are.
bool equalsIgnoringCase(std::string_view a, std::string_view b);

// The League client's transport, shared by every thread: keep-alive
// connections are reused, the self-signed certificate and host name are not
// checked, no proxy is used whatever the environment says, and redirects
// are answers, never followed.
std::shared_ptr<HttpClient> makeLeagueHttpClient();

// The web's transport: each call makes fresh connections with the system's
// proxy settings and certificate checks, and follows redirects, but those of
// a request to an https address never to plain http: such a redirect is the
// answer.
std::shared_ptr<HttpClient> makeWebHttpClient();

}  // namespace client
