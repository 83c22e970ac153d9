// The HTTP client on WinHTTP (Windows). Requests run in WinHTTP's
// asynchronous mode so that one deadline can cover the whole exchange: the
// caller waits for each step until the deadline and then closes the request
// handle, which cancels whatever is pending.
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>
#include <string_view>

#include "client/answer_budget.h"
#include "client/http_client.h"
#include "platform/platform.h"
#include "platform/windows_text.h"

namespace client {

namespace {

using Clock = std::chrono::steady_clock;

using platform::widen;

// Wine's WinHTTP has no message table, so the usual codes are named here.
const char* knownMessage(DWORD code) {
  switch (code) {
    case ERROR_WINHTTP_TIMEOUT: return "the operation timed out";
    case ERROR_WINHTTP_INVALID_URL: return "the URL is invalid";
    case ERROR_WINHTTP_UNRECOGNIZED_SCHEME: return "the URL scheme is not http or https";
    case ERROR_WINHTTP_NAME_NOT_RESOLVED: return "the server name could not be resolved";
    case ERROR_WINHTTP_CANNOT_CONNECT: return "the connection was refused";
    case ERROR_WINHTTP_CONNECTION_ERROR: return "the connection was reset";
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE: return "the server's answer is not HTTP";
    case ERROR_WINHTTP_SECURE_FAILURE: return "the server's certificate was refused";
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR: return "the TLS connection failed";
    case ERROR_WINHTTP_OPERATION_CANCELLED: return "the request was cancelled";
    default: return nullptr;
  }
}

// "what we tried: system message" for a WinHTTP error code.
std::string describe(const std::string& what, DWORD code) {
  if (const char* known = knownMessage(code)) return what + ": " + known;
  char* text = nullptr;
  DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_FROM_SYSTEM |
                               FORMAT_MESSAGE_IGNORE_INSERTS,
                           GetModuleHandleA("winhttp.dll"), code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message = n ? std::string(text, n) : "error " + std::to_string(code);
  if (text) LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.')) {
    message.pop_back();
  }
  return what + ": " + message;
}

// What WinHTTP's callback reports about one request, read by the caller's
// thread. The callback may run on the caller's own thread inside a WinHTTP
// call, so the mutex is never held across one.
struct RequestState {
  std::mutex mu;
  std::condition_variable changed;
  DWORD completed = 0;  // the status code of the last completion event
  DWORD amount = 0;     // bytes available or read
  DWORD error = 0;      // set by WINHTTP_CALLBACK_STATUS_REQUEST_ERROR
  // Held by the caller and by WinHTTP, which lets go with HANDLE_CLOSING:
  // after a deadline the caller returns at once and WinHTTP may still be
  // finishing the cancelled step.
  std::atomic<int> owners{2};
  // The buffers a pending step reads from or writes into live here, for as
  // long as WinHTTP holds the state, never on the caller's stack or in its
  // objects: a read still pending at the deadline writes into `chunk` after
  // the caller has returned.
  std::string body;
  std::string chunk;

  void release() {
    if (owners.fetch_sub(1) == 1) delete this;
  }

  void expect() {
    std::lock_guard lock(mu);
    completed = 0;
  }
  // False when the deadline passed first.
  bool waitFor(DWORD event, Clock::time_point deadline) {
    std::unique_lock lock(mu);
    return changed.wait_until(lock, deadline, [&] { return completed == event || error != 0; });
  }
};

void CALLBACK onStatus(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD infoLength) {
  auto* state = reinterpret_cast<RequestState*>(context);
  if (!state) return;
  if (status == WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING) {
    state->release();
    return;
  }
  std::lock_guard lock(state->mu);
  switch (status) {
    case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
    case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
      state->completed = status;
      break;
    case WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE:
      state->amount = *static_cast<DWORD*>(info);
      state->completed = status;
      break;
    case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
      state->amount = infoLength;
      state->completed = status;
      break;
    case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR: {
      DWORD code = static_cast<WINHTTP_ASYNC_RESULT*>(info)->dwError;
      state->error = code ? code : ERROR_WINHTTP_INTERNAL_ERROR;
      break;
    }
    default:
      return;
  }
  state->changed.notify_all();
}

struct Internet {
  HINTERNET handle = nullptr;
  explicit Internet(HINTERNET h = nullptr) : handle(h) {}
  Internet(const Internet&) = delete;
  Internet& operator=(const Internet&) = delete;
  ~Internet() {
    if (handle) WinHttpCloseHandle(handle);
  }
};

// The parts of a URL that WinHTTP takes separately.
struct Target {
  std::wstring host;
  INTERNET_PORT port = 0;
  std::wstring pathAndQuery;
  bool secure = false;
};

Target crack(const std::string& url) {
  std::wstring wide = widen(url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  parts.dwSchemeLength = static_cast<DWORD>(-1);
  if (wide.empty() || !WinHttpCrackUrl(wide.c_str(), static_cast<DWORD>(wide.size()), 0, &parts)) {
    throw RequestNotBuilt(describe("building the request for \"" + url + "\"", GetLastError()));
  }
  if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) {
    throw RequestNotBuilt("building the request for \"" + url + "\": unsupported scheme");
  }
  Target target;
  target.host.assign(parts.lpszHostName, parts.dwHostNameLength);
  target.port = parts.nPort;
  target.pathAndQuery.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
  target.pathAndQuery.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (target.pathAndQuery.empty()) target.pathAndQuery = L"/";
  target.secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
  if (target.host.empty()) throw RequestNotBuilt("building the request for \"" + url + "\": no host");
  return target;
}

enum class Transport { league, web };

// The answer's Content-Length, when it states one in digits; one too large
// to count is the largest number.
std::optional<std::uint64_t> statedLength(HINTERNET request) {
  wchar_t text[64];
  DWORD size = sizeof text;
  if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX, text, &size,
                           WINHTTP_NO_HEADER_INDEX)) {
    return std::nullopt;
  }
  std::wstring_view digits(text, size / sizeof(wchar_t));
  if (digits.empty()) return std::nullopt;
  constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t length = 0;
  for (wchar_t c : digits) {
    if (c < L'0' || c > L'9') return std::nullopt;
    unsigned digit = static_cast<unsigned>(c - L'0');
    if (length > (most - digit) / 10) return most;
    length = length * 10 + digit;
  }
  return length;
}

// Opens an asynchronous session; the callback is inherited by every handle
// made from it.
HINTERNET openSession(DWORD accessType) {
  HINTERNET session = WinHttpOpen(nullptr, accessType, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC);
  if (!session) return nullptr;
  if (WinHttpSetStatusCallback(session, onStatus, WINHTTP_CALLBACK_FLAG_ALL_NOTIFICATIONS, 0) ==
      WINHTTP_INVALID_STATUS_CALLBACK) {
    WinHttpCloseHandle(session);
    return nullptr;
  }
  return session;
}

HttpReply exchange(HINTERNET session, Transport transport, const std::string& method, const std::string& url,
                   const HttpHeaders& headers, const std::optional<std::string>& body,
                   std::chrono::milliseconds deadline, std::size_t bodyLimit, AnswerBudget* shared = nullptr,
                   std::size_t* held = nullptr) {
  const Clock::time_point end = Clock::now() + deadline;
  requireValidMethod(method);
  Target target = crack(url);

  Internet connection(WinHttpConnect(session, target.host.c_str(), target.port, 0));
  if (!connection.handle) throw ExchangeFailed(describe(method + " " + url, GetLastError()));
  HINTERNET request = WinHttpOpenRequest(connection.handle, widen(method).c_str(), target.pathAndQuery.c_str(),
                                         nullptr, WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                         target.secure ? WINHTTP_FLAG_SECURE : 0);
  if (!request) throw ExchangeFailed(describe(method + " " + url, GetLastError()));

  auto* stateOwner = new RequestState;
  RequestState& state = *stateOwner;
  DWORD_PTR context = reinterpret_cast<DWORD_PTR>(stateOwner);
  if (!WinHttpSetOption(request, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context)) {
    DWORD code = GetLastError();
    WinHttpCloseHandle(request);
    delete stateOwner;
    throw ExchangeFailed(describe(method + " " + url, code));
  }
  // Closing cancels a pending step; WinHTTP's share of the state goes with
  // the HANDLE_CLOSING callback, whenever that comes.
  struct CloseOnExit {
    HINTERNET request;
    RequestState* state;
    ~CloseOnExit() {
      WinHttpCloseHandle(request);
      state->release();
    }
  } closeOnExit{request, stateOwner};

  if (transport == Transport::league && target.secure) {
    // The client's certificate is self-signed for 127.0.0.1.
    DWORD flags = SECURITY_FLAG_IGNORE_UNKNOWN_CA | SECURITY_FLAG_IGNORE_CERT_DATE_INVALID |
                  SECURITY_FLAG_IGNORE_CERT_CN_INVALID | SECURITY_FLAG_IGNORE_CERT_WRONG_USAGE;
    WinHttpSetOption(request, WINHTTP_OPTION_SECURITY_FLAGS, &flags, sizeof flags);
  }
  // A redirect from the League client is its answer: following it would take
  // the client's password along. The web's never go from https to plain
  // http (WinHTTP's default, stated so that it stays).
  DWORD redirects = transport == Transport::league ? WINHTTP_OPTION_REDIRECT_POLICY_NEVER
                                                   : WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP;
  if (!WinHttpSetOption(request, WINHTTP_OPTION_REDIRECT_POLICY, &redirects, sizeof redirects)) {
    throw ExchangeFailed(describe(method + " " + url, GetLastError()));
  }
  // WinHTTP's own step limits must never end the exchange before our deadline does.
  int stepLimit = static_cast<int>(std::min<long long>(deadline.count() + 1000, 0x7fffffff));
  WinHttpSetTimeouts(request, stepLimit, stepLimit, stepLimit, stepLimit);

  std::wstring headerText;
  for (const auto& [name, value] : headers) headerText += widen(name + ": " + value + "\r\n");

  auto fail = [&](DWORD code) -> ExchangeFailed {
    return ExchangeFailed(describe(method + " " + url, code));
  };
  auto timedOut = [&] { return ExchangeFailed(method + " " + url + ": no answer before the deadline"); };
  auto tooLarge = [&] {
    return ExchangeFailed(method + " " + url + ": the answer is larger than " + std::to_string(bodyLimit) + " bytes");
  };

  // Send; bodies go in the same call so that the length is sent with them.
  state.expect();
  if (body) state.body = *body;
  DWORD bodyLength = static_cast<DWORD>(state.body.size());
  if (!WinHttpSendRequest(request, headerText.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headerText.c_str(),
                          static_cast<DWORD>(headerText.size()),
                          body ? state.body.data() : WINHTTP_NO_REQUEST_DATA, bodyLength, bodyLength, context)) {
    DWORD code = GetLastError();
    if (code == ERROR_WINHTTP_INVALID_URL || code == ERROR_WINHTTP_UNRECOGNIZED_SCHEME ||
        code == ERROR_WINHTTP_INVALID_HEADER || code == ERROR_INVALID_PARAMETER) {
      throw RequestNotBuilt(describe("building the request for \"" + url + "\"", code));
    }
    throw fail(code);
  }
  if (!state.waitFor(WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE, end)) throw timedOut();
  if (state.error) throw fail(state.error);

  state.expect();
  if (!WinHttpReceiveResponse(request, nullptr)) throw fail(GetLastError());
  if (!state.waitFor(WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE, end)) throw timedOut();
  if (state.error) throw fail(state.error);

  DWORD status = 0;
  DWORD size = sizeof status;
  if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX,
                           &status, &size, WINHTTP_NO_HEADER_INDEX)) {
    throw fail(GetLastError());
  }

  // Refused before any of the body is read. WinHTTP decodes nothing unless
  // asked, so the bytes counted are the bytes kept.
  const auto stated = statedLength(request);
  if (stated && *stated > bodyLimit) throw tooLarge();

  // From here on the answer counts; a failure or the deadline only cuts the
  // body short, while a body that outgrows the limit fails.
  HttpReply reply{static_cast<int>(status), {}};
  AnswerBudget::Share share(shared, held);
  // A stated length is taken whole before the first byte: answers read side
  // by side then either fit together or fail at once.
  if (stated && *stated > 0) {
    reply.body.reserve(static_cast<std::size_t>(*stated));
    if (!share.holds(reply.body.capacity())) {
      throw ExchangeFailed(method + " " + url + ": the answers being read are larger than " +
                           std::to_string(shared->limit()) + " bytes together");
    }
  }
  std::string& chunk = state.chunk;
  while (true) {
    state.expect();
    if (!WinHttpQueryDataAvailable(request, nullptr)) break;
    if (!state.waitFor(WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE, end) || state.error) break;
    DWORD available = state.amount;
    if (available == 0) break;
    if (available > bodyLimit - reply.body.size()) throw tooLarge();
    chunk.resize(available);
    state.expect();
    if (!WinHttpReadData(request, chunk.data(), available, nullptr)) break;
    if (!state.waitFor(WINHTTP_CALLBACK_STATUS_READ_COMPLETE, end) || state.error) break;
    if (state.amount == 0) break;
    reply.body.append(chunk.data(), state.amount);
    if (!share.holds(reply.body.capacity())) {
      throw ExchangeFailed(method + " " + url + ": the answers being read are larger than " +
                           std::to_string(shared->limit()) + " bytes together");
    }
  }
  return reply;
}

class LeagueHttpClient final : public HttpClient {
 public:
  LeagueHttpClient() : session_(openSession(WINHTTP_ACCESS_TYPE_NO_PROXY)) {}

  HttpReply send(const std::string& method, const std::string& url, const HttpHeaders& headers,
                 const std::optional<std::string>& body, std::chrono::milliseconds deadline,
                 std::size_t bodyLimit) override {
    if (!session_.handle) throw ExchangeFailed(describe("opening the HTTP session", GetLastError()));
    std::size_t held = 0;
    try {
      HttpReply reply =
          exchange(session_.handle, Transport::league, method, url, headers, body, deadline, bodyLimit, &budget_, &held);
      if (held >= largeAnswer) platform::returnFreeMemory();
      return reply;
    } catch (const ExchangeFailed&) {
      if (held >= largeAnswer) platform::returnFreeMemory();
      throw;
    }
  }

 private:
  AnswerBudget budget_{leagueAnswersTogether};
  // One session for the process: its pool keeps the keep-alive connections.
  Internet session_;
};

class WebHttpClient final : public HttpClient {
 public:
  HttpReply send(const std::string& method, const std::string& url, const HttpHeaders& headers,
                 const std::optional<std::string>& body, std::chrono::milliseconds deadline,
                 std::size_t bodyLimit) override {
    // The system's proxy settings; older systems without automatic proxy
    // lookup fall back to the configured default.
    Internet session(openSession(WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY));
    if (!session.handle) session.handle = openSession(WINHTTP_ACCESS_TYPE_DEFAULT_PROXY);
    if (!session.handle) throw ExchangeFailed(describe("opening the HTTP session", GetLastError()));
    return exchange(session.handle, Transport::web, method, url, headers, body, deadline, bodyLimit);
  }
};

}  // namespace

std::shared_ptr<HttpClient> makeLeagueHttpClient() { return std::make_shared<LeagueHttpClient>(); }

std::shared_ptr<HttpClient> makeWebHttpClient() { return std::make_shared<WebHttpClient>(); }

}  // namespace client
