// The event stream's socket on Windows: WinHTTP's WebSocket in its
// asynchronous mode. The calling thread starts each step and waits for its
// completion on a condition of its own, until a deadline or close(); when it
// gives up it closes the WebSocket handle, which cancels what is pending.
// WinHTTP cannot send pings, so silence is judged by time alone: with
// nothing received for twice the quiet limit the stream counts as dead.
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "client/event_socket.h"
#include "platform/windows_text.h"

namespace client {
namespace {

using Clock = std::chrono::steady_clock;

std::string describeStreamError(const std::string& what, DWORD code) {
  switch (code) {
    case ERROR_WINHTTP_TIMEOUT: return what + ": timed out";
    case ERROR_WINHTTP_CANNOT_CONNECT: return what + ": the connection was refused";
    case ERROR_WINHTTP_CONNECTION_ERROR: return what + ": the connection was reset";
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR: return what + ": the TLS connection failed";
    case ERROR_WINHTTP_OPERATION_CANCELLED: return what + ": cancelled";
    default: return what + ": WinHTTP error " + std::to_string(code);
  }
}

// What WinHTTP's callback reports, read by the thread that receives. The
// buffers a pending step uses live here too: a receive cancelled by closing
// the handle may still write into `incoming` after the socket is gone.
struct SocketState {
  static constexpr DWORD chunk = 64 * 1024;

  std::mutex mu;
  std::condition_variable changed;
  DWORD completed = 0;  // the status code of the last completion
  DWORD error = 0;      // from WINHTTP_CALLBACK_STATUS_REQUEST_ERROR
  DWORD bytes = 0;      // received by the last receive
  WINHTTP_WEB_SOCKET_BUFFER_TYPE type = WINHTTP_WEB_SOCKET_BINARY_MESSAGE_BUFFER_TYPE;
  bool closing = false;  // close() was called
  bool shutDown = false;  // our close frame went out

  std::string incoming = std::string(chunk, '\0');
  std::string outgoing;
  // Where WinHTTP may also put a receive's results; the callback's are the ones read.
  DWORD bytesOut = 0;
  WINHTTP_WEB_SOCKET_BUFFER_TYPE typeOut = WINHTTP_WEB_SOCKET_BINARY_MESSAGE_BUFFER_TYPE;

  void expect() {
    std::lock_guard lock(mu);
    completed = 0;
    error = 0;
  }
};
using SharedState = std::shared_ptr<SocketState>;

// A handle's context is a share of the state of its own, which WinHTTP lets
// go with the handle's HANDLE_CLOSING, whenever that comes.
DWORD_PTR shareOf(const SharedState& state) { return reinterpret_cast<DWORD_PTR>(new SharedState(state)); }
void dropShare(DWORD_PTR context) { delete reinterpret_cast<SharedState*>(context); }

void CALLBACK onSocketStatus(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD) {
  if (!context) return;
  if (status == WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING) {
    dropShare(context);
    return;
  }
  SocketState& state = **reinterpret_cast<SharedState*>(context);
  std::lock_guard lock(state.mu);
  switch (status) {
    case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
    case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
    case WINHTTP_CALLBACK_STATUS_WRITE_COMPLETE:
      state.completed = status;
      break;
    case WINHTTP_CALLBACK_STATUS_SHUTDOWN_COMPLETE:
      state.shutDown = true;
      break;
    case WINHTTP_CALLBACK_STATUS_READ_COMPLETE: {
      const auto* result = static_cast<const WINHTTP_WEB_SOCKET_STATUS*>(info);
      state.bytes = result->dwBytesTransferred;
      state.type = result->eBufferType;
      state.completed = status;
      break;
    }
    case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR: {
      // The WebSocket's result begins with the same WINHTTP_ASYNC_RESULT.
      DWORD code = static_cast<const WINHTTP_ASYNC_RESULT*>(info)->dwError;
      state.error = code ? code : ERROR_WINHTTP_INTERNAL_ERROR;
      break;
    }
    default:
      return;
  }
  state.changed.notify_all();
}

struct StreamTarget {
  std::wstring host;
  INTERNET_PORT port = 0;
  bool secure = true;
};

// "https://127.0.0.1:<port>" or "http://..." as discovery gives it.
StreamTarget targetOf(const std::string& baseURL) {
  std::wstring wide = platform::widen(baseURL);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwSchemeLength = static_cast<DWORD>(-1);
  if (wide.empty() || !WinHttpCrackUrl(wide.c_str(), static_cast<DWORD>(wide.size()), 0, &parts) ||
      (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) || !parts.dwHostNameLength) {
    throw StreamClosed("no event stream at " + baseURL);
  }
  return StreamTarget{std::wstring(parts.lpszHostName, parts.dwHostNameLength), parts.nPort,
                      parts.nScheme == INTERNET_SCHEME_HTTPS};
}

class WinHttpSocket final : public EventSocket {
 public:
  explicit WinHttpSocket(const EventSocketOptions& options)
      : options_(options), state_(std::make_shared<SocketState>()) {}

  ~WinHttpSocket() override {
    shut();
    if (connection_) WinHttpCloseHandle(connection_);
    if (session_) WinHttpCloseHandle(session_);
  }

  void open(const LeagueConn& conn) {
    const Clock::time_point end = Clock::now() + options_.openDeadline;
    const StreamTarget target = targetOf(conn.baseURL);
    const std::string what = "opening the event stream";

    session_ = WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS,
                           WINHTTP_FLAG_ASYNC);
    if (!session_) throw StreamClosed(describeStreamError(what, GetLastError()));
    if (WinHttpSetStatusCallback(session_, onSocketStatus, WINHTTP_CALLBACK_FLAG_ALL_NOTIFICATIONS, 0) ==
        WINHTTP_INVALID_STATUS_CALLBACK) {
      throw StreamClosed(describeStreamError(what, GetLastError()));
    }
    connection_ = WinHttpConnect(session_, target.host.c_str(), target.port, 0);
    if (!connection_) throw StreamClosed(describeStreamError(what, GetLastError()));
    HINTERNET request = WinHttpOpenRequest(connection_, L"GET", L"/", nullptr, WINHTTP_NO_REFERER,
                                           WINHTTP_DEFAULT_ACCEPT_TYPES, target.secure ? WINHTTP_FLAG_SECURE : 0);
    if (!request) throw StreamClosed(describeStreamError(what, GetLastError()));
    DWORD_PTR context = shareOf(state_);
    if (!WinHttpSetOption(request, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context)) {
      DWORD code = GetLastError();
      WinHttpCloseHandle(request);
      dropShare(context);
      throw StreamClosed(describeStreamError(what, code));
    }
    // Once upgraded, the WebSocket handle stands alone; closing the request
    // also cancels a step still pending at the deadline.
    struct CloseOnExit {
      HINTERNET request;
      ~CloseOnExit() { WinHttpCloseHandle(request); }
    } closeOnExit{request};

    if (target.secure) {
      // The client's certificate is its own, self-signed for 127.0.0.1: not checked, as for the REST calls.
      DWORD flags = SECURITY_FLAG_IGNORE_UNKNOWN_CA | SECURITY_FLAG_IGNORE_CERT_DATE_INVALID |
                    SECURITY_FLAG_IGNORE_CERT_CN_INVALID | SECURITY_FLAG_IGNORE_CERT_WRONG_USAGE;
      WinHttpSetOption(request, WINHTTP_OPTION_SECURITY_FLAGS, &flags, sizeof flags);
    }
    // A redirect would take the client's password elsewhere.
    DWORD redirects = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    WinHttpSetOption(request, WINHTTP_OPTION_REDIRECT_POLICY, &redirects, sizeof redirects);
    // WinHTTP's own step limits must never end the open before our deadline
    // does, and no receive limit of its own may pass on to the WebSocket:
    // silence is judged by the quiet limit alone.
    int stepLimit = static_cast<int>(std::min<long long>(options_.openDeadline.count() + 1000, 0x7fffffff));
    WinHttpSetTimeouts(request, stepLimit, stepLimit, stepLimit, 0);
    if (!WinHttpSetOption(request, WINHTTP_OPTION_UPGRADE_TO_WEB_SOCKET, nullptr, 0)) {
      throw StreamClosed(describeStreamError(what, GetLastError()));
    }

    std::wstring headers =
        platform::widen("Authorization: " + conn.authorization + "\r\nSec-WebSocket-Protocol: wamp\r\n");
    state_->expect();
    if (!WinHttpSendRequest(request, headers.c_str(), static_cast<DWORD>(headers.size()), WINHTTP_NO_REQUEST_DATA, 0,
                            0, context)) {
      throw StreamClosed(describeStreamError(what, GetLastError()));
    }
    await(WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE, end, what);
    state_->expect();
    if (!WinHttpReceiveResponse(request, nullptr)) throw StreamClosed(describeStreamError(what, GetLastError()));
    await(WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE, end, what);

    DWORD status = 0;
    DWORD size = sizeof status;
    if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX)) {
      throw StreamClosed(describeStreamError(what, GetLastError()));
    }
    if (status != HTTP_STATUS_SWITCH_PROTOCOLS) {
      throw StreamClosed(what + ": the League client answered HTTP " + std::to_string(status));
    }
    DWORD_PTR socketContext = shareOf(state_);
    socket_ = WinHttpWebSocketCompleteUpgrade(request, socketContext);
    if (!socket_) {
      DWORD code = GetLastError();
      dropShare(socketContext);
      throw StreamClosed(describeStreamError(what, code));
    }
    lastHeard_ = Clock::now();
  }

  SocketMessage receive() override {
    SocketMessage message;
    while (true) {
      if (!socket_) throw StreamClosed("the event stream is closed");
      state_->expect();
      DWORD code = WinHttpWebSocketReceive(socket_, state_->incoming.data(), SocketState::chunk, &state_->bytesOut,
                                           &state_->typeOut);
      if (code != NO_ERROR) fail(describeStreamError("reading the event stream", code));
      await(WINHTTP_CALLBACK_STATUS_READ_COMPLETE, lastHeard_ + options_.quietLimit * 2, "reading the event stream");
      lastHeard_ = Clock::now();
      switch (state_->type) {
        case WINHTTP_WEB_SOCKET_UTF8_FRAGMENT_BUFFER_TYPE:
          appendPiece(message, std::string_view(state_->incoming.data(), state_->bytes), options_);
          break;
        case WINHTTP_WEB_SOCKET_UTF8_MESSAGE_BUFFER_TYPE:
          appendPiece(message, std::string_view(state_->incoming.data(), state_->bytes), options_);
          return message;
        case WINHTTP_WEB_SOCKET_CLOSE_BUFFER_TYPE:
          fail("the League client closed the event stream");
        default:
          break;  // binary: skipped, and never part of a text message
      }
    }
  }

  void send(const std::string& text) override {
    if (!socket_) throw StreamClosed("the event stream is closed");
    state_->outgoing = text;
    state_->expect();
    DWORD code = WinHttpWebSocketSend(socket_, WINHTTP_WEB_SOCKET_UTF8_MESSAGE_BUFFER_TYPE, state_->outgoing.data(),
                                      static_cast<DWORD>(state_->outgoing.size()));
    if (code != NO_ERROR) fail(describeStreamError("writing to the event stream", code));
    await(WINHTTP_CALLBACK_STATUS_WRITE_COMPLETE, Clock::now() + options_.quietLimit * 2,
          "writing to the event stream");
  }

  // Only wakes the thread that waits: it closes the handle itself, so no
  // WinHTTP call ever meets a handle closed under it.
  void close() override {
    {
      std::lock_guard lock(state_->mu);
      state_->closing = true;
    }
    state_->changed.notify_all();
  }

 private:
  // Waits for `event` until `deadline`; a failure, the deadline or close()
  // ends the socket and throws.
  void await(DWORD event, Clock::time_point deadline, const std::string& what) {
    DWORD error = 0;
    bool closing = false;
    bool done = false;
    {
      std::unique_lock lock(state_->mu);
      done = state_->changed.wait_until(lock, deadline, [&] {
        return state_->completed == event || state_->error != 0 || state_->closing;
      });
      error = state_->error;
      closing = state_->closing;
    }
    if (closing) fail("the event stream was closed");
    if (!done) fail(what + ": nothing heard in time");
    if (error) fail(describeStreamError(what, error));
  }

  [[noreturn]] void fail(const std::string& why) {
    shut();
    throw StreamClosed(why);
  }

  // Says goodbye when closing on purpose, briefly, then closes the handle,
  // which cancels a pending receive.
  void shut() {
    if (!socket_) return;
    bool closing = false;
    {
      std::lock_guard lock(state_->mu);
      closing = state_->closing && state_->error == 0;
    }
    if (closing) {
      if (WinHttpWebSocketShutdown(socket_, WINHTTP_WEB_SOCKET_SUCCESS_CLOSE_STATUS, nullptr, 0) == NO_ERROR) {
        std::unique_lock lock(state_->mu);
        state_->changed.wait_for(lock, std::chrono::milliseconds(250), [&] { return state_->shutDown; });
      }
    }
    WinHttpCloseHandle(socket_);
    socket_ = nullptr;
  }

  const EventSocketOptions options_;
  const SharedState state_;
  HINTERNET session_ = nullptr;
  HINTERNET connection_ = nullptr;
  HINTERNET socket_ = nullptr;  // only touched by the thread that receives
  Clock::time_point lastHeard_;
};

}  // namespace

std::unique_ptr<EventSocket> openEventSocket(const LeagueConn& conn, const EventSocketOptions& options) {
  try {
    auto socket = std::make_unique<WinHttpSocket>(options);
    socket->open(conn);
    return socket;
  } catch (const StreamClosed&) {
    throw;
  } catch (const std::exception& error) {
    throw StreamClosed(std::string("opening the event stream: ") + error.what());
  }
}

}  // namespace client
