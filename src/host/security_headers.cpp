/*
 * Builds the headers that tell a browser what it may do with an answer. An HTML body is scanned
 * for its inline scripts and styles, their hashes and the image origins are joined into one policy
 * string, and any other answer gets a fixed policy. The body must be final by then: a byte changed
 * later no longer matches its hash, and the browser refuses that script or style.
 */
#include "host/security_headers.h"

#include "support/base64.h"
#include "support/sha256.h"

namespace {

// The contents of every `<tag ...>...</tag>` element in `html`.
std::vector<std::string_view> inlineContents(std::string_view html, std::string_view tag) {
  std::string open = "<", close = "</";
  open.append(tag);
  close.append(tag).append(">");
  std::vector<std::string_view> contents;
  for (std::size_t at = 0; (at = html.find(open, at)) != std::string_view::npos;) {
    std::size_t after = at + open.size();
    if (after >= html.size() || (html[after] != '>' && html[after] != ' ')) {
      at = after;  // another tag that starts alike, such as <styles>
      continue;
    }
    std::size_t start = html.find('>', after);
    if (start == std::string_view::npos) break;
    ++start;
    std::size_t end = html.find(close, start);
    if (end == std::string_view::npos) break;
    // These are views into `html`, which must outlive them.
    contents.push_back(html.substr(start, end - start));
    at = end + close.size();
  }
  return contents;
}

std::string hashSources(std::string_view html, std::string_view tag) {
  std::string sources;
  for (std::string_view content : inlineContents(html, tag)) {
    auto digest = sha256::of(content);
    // Each entry brings its own leading space, so the list can follow the directive's name
    // directly.
    sources.append(" 'sha256-")
        .append(base64::encode({reinterpret_cast<const char*>(digest.data()), digest.size()}))
        .append("'");
  }
  return sources.empty() ? " 'none'" : sources;
}

bool isHtml(const Response& response) { return response.contentType.starts_with("text/html"); }

// The last three directives do not fall back to default-src, so each has to be named.
constexpr const char* nothingAllowed = "default-src 'none'; frame-ancestors 'none'; base-uri 'none'; form-action 'none'";

}  // namespace

std::string originOf(std::string_view url) {
  std::size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return {};
  std::string_view name = url.substr(0, scheme);
  if (name != "http" && name != "https") return {};
  // For "https" `scheme` is 5, so the search starts at 8, past the slashes of "://" that would
  // match at once. With no match `end` is npos and the whole URL is the origin.
  std::size_t end = url.find_first_of("/?#", scheme + 3);
  std::string_view origin = url.substr(0, end);
  // Nothing stands between "://" and the path: there is no host to name.
  if (origin.size() == scheme + 3) return {};
  // Anything that could end the header's directive stays out of it.
  if (origin.find_first_of(" ;,'\"\r\n") != std::string_view::npos) return {};
  return std::string(origin);
}

std::string documentPolicy(std::string_view html, const std::vector<std::string>& imageOrigins) {
  std::string images = "'self' data:";
  for (const std::string& url : imageOrigins) {
    std::string origin = originOf(url);
    // A URL without a usable origin is skipped, and one listed twice is added once.
    if (!origin.empty() && images.find(" " + origin) == std::string::npos) images += " " + origin;
  }
  return "default-src 'none'; script-src" + hashSources(html, "script") + "; style-src" + hashSources(html, "style") +
         "; img-src " + images + "; connect-src 'self'; manifest-src 'self'; base-uri 'none'; form-action 'none'" +
         "; frame-ancestors 'none'";
}

void addSecurityHeaders(Response& response, const std::vector<std::string>& imageOrigins) {
  std::string policy = isHtml(response) ? documentPolicy(response.body, imageOrigins) : nothingAllowed;
  // Headers are appended, not replaced, so a second call on the same response would repeat them.
  response.headers.emplace_back("Content-Security-Policy", std::move(policy));
  response.headers.emplace_back("X-Frame-Options", "DENY");
  response.headers.emplace_back("X-Content-Type-Options", "nosniff");
  response.headers.emplace_back("Referrer-Policy", "no-referrer");
}
