// The HTTP client on libcurl (Linux).
#include <curl/curl.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <mutex>
#include <vector>

#include "client/answer_budget.h"
#include "client/http_client.h"
#include "platform/platform.h"

namespace client {

namespace {

void initCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

enum class Transport { league, web };

bool hasHeader(const HttpHeaders& headers, std::string_view name) {
  return std::any_of(headers.begin(), headers.end(), [name](const auto& h) { return equalsIgnoringCase(h.first, name); });
}

bool hasScheme(std::string_view url, std::string_view scheme) {
  return url.size() > scheme.size() && equalsIgnoringCase(url.substr(0, scheme.size()), scheme);
}

// Refuses what cannot become a request before anything is sent: a method
// that is no HTTP token, or a URL that is not http(s) (libcurl would guess a
// scheme for it). libcurl's own parse of the rest fails the same way.
void checkBuildable(const std::string& method, const std::string& url) {
  requireValidMethod(method);
  if (!hasScheme(url, "http://") && !hasScheme(url, "https://")) {
    throw RequestNotBuilt("building the request for \"" + url + "\": the URL is not http or https");
  }
}

// What the callbacks collect during one exchange.
struct Exchange {
  CURL* handle = nullptr;
  std::size_t bodyLimit = 0;
  AnswerBudget::Share* share = nullptr;
  bool overShared = false;
  std::string body;
  // Set when the body (decoded, when the web transport decodes it) grew
  // past bodyLimit; the exchange was stopped there.
  bool overLimit = false;
  // True once the head of a final (non-1xx) answer has been read whole; from
  // then on a failure only cuts the body short.
  bool headComplete = false;
};

size_t collectBody(char* data, size_t size, size_t count, void* user) {
  auto* exchange = static_cast<Exchange*>(user);
  std::size_t length = size * count;
  // libcurl hands decoded data over in small pieces, so a compressed bomb
  // is stopped here after at most one piece past the limit.
  if (length > exchange->bodyLimit - exchange->body.size()) {
    exchange->overLimit = true;
    return CURL_WRITEFUNC_ERROR;
  }
  // A stated length is taken whole at the first piece: answers read side by
  // side then either fit together or fail at once, rather than all growing
  // until none fits.
  if (exchange->body.empty()) {
    curl_off_t stated = -1;
    if (curl_easy_getinfo(exchange->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &stated) == CURLE_OK && stated > 0) {
      exchange->body.reserve(static_cast<std::size_t>(std::min<curl_off_t>(
          stated, static_cast<curl_off_t>(std::min<std::size_t>(exchange->bodyLimit, PTRDIFF_MAX)))));
    }
  }
  exchange->body.append(data, length);
  // Counted as the buffer grows, which is what memory holds.
  if (exchange->share && !exchange->share->holds(exchange->body.capacity())) {
    exchange->overShared = true;
    return CURL_WRITEFUNC_ERROR;
  }
  return length;
}

size_t watchHead(char* data, size_t size, size_t count, void* user) {
  auto* exchange = static_cast<Exchange*>(user);
  std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    // A new answer begins (after a 1xx or a followed redirect).
    exchange->headComplete = false;
    exchange->body.clear();
  } else if (line == "\r\n" || line == "\n") {
    long status = 0;
    curl_easy_getinfo(exchange->handle, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 200) exchange->headComplete = true;
  }
  return size * count;
}

struct HeaderList {
  curl_slist* list = nullptr;
  ~HeaderList() { curl_slist_free_all(list); }
  void add(const std::string& line) {
    if (curl_slist* grown = curl_slist_append(list, line.c_str())) list = grown;
  }
};

// The settings a handle keeps for all its requests.
void configure(CURL* handle, Transport transport) {
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, collectBody);
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, watchHead);
  if (transport == Transport::league) {
    // The client's certificate is self-signed for 127.0.0.1, and a proxy from
    // the environment must never see its password.
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 0L);
    curl_easy_setopt(handle, CURLOPT_PROXY, "");
    curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    // One host: a handle needs one connection. When the client restarts on a
    // new port, the connection to the old one is closed, not kept beside it.
    curl_easy_setopt(handle, CURLOPT_MAXCONNECTS, 1L);
  } else {
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "");
  }
}

// One exchange on a configured handle. Every setting that differs between
// requests is set here, so a reused handle carries nothing over but its
// connections.
HttpReply perform(CURL* handle, const std::string& method, const std::string& url, const HttpHeaders& headers,
                  const std::optional<std::string>& body, std::chrono::milliseconds deadline, std::size_t bodyLimit,
                  AnswerBudget* shared = nullptr, std::size_t* held = nullptr) {
  checkBuildable(method, url);
  Exchange exchange;
  exchange.handle = handle;
  exchange.bodyLimit = bodyLimit;
  AnswerBudget::Share share(shared, held);
  exchange.share = &share;
  char errorText[CURL_ERROR_SIZE] = "";

  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<long long>(1, deadline.count())));
  // A stated Content-Length over the limit ends the exchange before the body
  // is read (0 would mean no limit; the body callback then refuses any byte).
  curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE,
                   static_cast<curl_off_t>(std::min<std::uint64_t>(bodyLimit, std::numeric_limits<curl_off_t>::max())));
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &exchange);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &exchange);

  // Back to a plain GET first: it clears the body and HEAD settings of the
  // handle's previous request.
  curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, method == "GET" || method == "HEAD" ? nullptr : method.c_str());
  if (method == "HEAD") curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
  if (body) {
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body->data());
  } else if (method == "POST" || method == "PUT" || method == "PATCH") {
    // An empty body still states its length, as servers expect of these methods.
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, "");
  }

  HeaderList list;
  for (const auto& [name, value] : headers) list.add(name + ": " + value);
  // libcurl adds a form content type to bodies and "Expect: 100-continue" to
  // large ones; the program sends neither unless it says so.
  if (!hasHeader(headers, "Content-Type")) list.add("Content-Type:");
  list.add("Expect:");
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, list.list);

  CURLcode rc = curl_easy_perform(handle);
  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, nullptr);
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, nullptr);
  if (exchange.overShared) {
    throw ExchangeFailed(method + " " + url + ": the answers being read are larger than " +
                         std::to_string(shared->limit()) + " bytes together");
  }
  if (exchange.overLimit || rc == CURLE_FILESIZE_EXCEEDED) {
    throw ExchangeFailed(method + " " + url + ": the answer is larger than " + std::to_string(bodyLimit) + " bytes");
  }
  if (rc == CURLE_OK || (exchange.headComplete && status >= 200)) {
    return HttpReply{static_cast<int>(status), std::move(exchange.body)};
  }
  std::string detail = errorText[0] ? errorText : curl_easy_strerror(rc);
  if (rc == CURLE_URL_MALFORMAT || rc == CURLE_UNSUPPORTED_PROTOCOL) {
    throw RequestNotBuilt("building the request for \"" + url + "\": " + detail);
  }
  throw ExchangeFailed(method + " " + url + ": " + detail);
}

// Easy handles kept between calls, each with the connections it opened.
// The most recently used one goes out first, so a quiet program keeps
// reusing one warm connection. At most `maxIdle` are kept: more callers at
// once (a stalled client holds every caller for seconds) get handles of
// their own that are let go afterwards, so the descriptors the pool holds do
// not grow with the busiest moment ever seen.
class HandlePool {
 public:
  // The phone's poll (two calls at once), the loops, and a few handlers besides.
  static constexpr std::size_t maxIdle = 8;

  explicit HandlePool(Transport transport) : transport_(transport) {}
  ~HandlePool() {
    for (CURL* handle : idle_) curl_easy_cleanup(handle);
  }
  CURL* take() {
    {
      std::lock_guard lock(mu_);
      if (!idle_.empty()) {
        CURL* handle = idle_.back();
        idle_.pop_back();
        return handle;
      }
    }
    CURL* handle = curl_easy_init();
    if (!handle) throw ExchangeFailed("starting an HTTP exchange: out of memory");
    configure(handle, transport_);
    return handle;
  }
  void dropIdle() {
    std::vector<CURL*> dropped;
    {
      std::lock_guard lock(mu_);
      dropped.swap(idle_);
    }
    for (CURL* handle : dropped) curl_easy_cleanup(handle);
  }
  void give(CURL* handle) {
    {
      std::lock_guard lock(mu_);
      if (idle_.size() < maxIdle) {
        idle_.push_back(handle);
        return;
      }
    }
    curl_easy_cleanup(handle);
  }

 private:
  const Transport transport_;
  std::mutex mu_;
  std::vector<CURL*> idle_;
};

class LeagueHttpClient final : public HttpClient {
 public:
  HttpReply send(const std::string& method, const std::string& url, const HttpHeaders& headers,
                 const std::optional<std::string>& body, std::chrono::milliseconds deadline,
                 std::size_t bodyLimit) override {
    CURL* handle = pool_.take();
    struct GiveBack {
      HandlePool& pool;
      CURL* handle;
      ~GiveBack() { pool.give(handle); }
    } giveBack{pool_, handle};
    std::size_t held = 0;
    try {
      HttpReply reply = perform(handle, method, url, headers, body, deadline, bodyLimit, &budget_, &held);
      // The buffers of its growth are gone; the caller holds the answer.
      if (held >= largeAnswer) platform::returnFreeMemory();
      return reply;
    } catch (const ExchangeFailed&) {
      // The client went away or restarted: the idle handles' connections
      // lead to it and would only wait to be found dead, one by one.
      pool_.dropIdle();
      // A large answer cut short: its buffer is gone now.
      if (held >= largeAnswer) platform::returnFreeMemory();
      throw;
    }
  }

 private:
  HandlePool pool_{Transport::league};
  AnswerBudget budget_{leagueAnswersTogether};
};

class WebHttpClient final : public HttpClient {
 public:
  HttpReply send(const std::string& method, const std::string& url, const HttpHeaders& headers,
                 const std::optional<std::string>& body, std::chrono::milliseconds deadline,
                 std::size_t bodyLimit) override {
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(curl_easy_init(), curl_easy_cleanup);
    if (!handle) throw ExchangeFailed("starting an HTTP exchange: out of memory");
    configure(handle.get(), Transport::web);
    // What was asked over TLS never continues in plain text, where anyone on
    // the way could answer instead. A redirect refused this way is the
    // answer: libcurl stops after its head. A request that starts in plain
    // text has nothing of that kind to keep.
    curl_easy_setopt(handle.get(), CURLOPT_REDIR_PROTOCOLS_STR, hasScheme(url, "https://") ? "https" : "http,https");
    return perform(handle.get(), method, url, headers, body, deadline, bodyLimit);
  }
};

}  // namespace

std::shared_ptr<HttpClient> makeLeagueHttpClient() {
  initCurlOnce();
  return std::make_shared<LeagueHttpClient>();
}

std::shared_ptr<HttpClient> makeWebHttpClient() {
  initCurlOnce();
  return std::make_shared<WebHttpClient>();
}

}  // namespace client
