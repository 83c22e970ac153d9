/*
 * Builds the connect page by filling the built-in template with the QR code, address, PIN, topic
 * and legal notice. phoneLink makes the link, qrBlock turns it into an inline image, and fill puts
 * all values in during a single pass.
 */
#include "host/connect_page.h"

#include <array>
#include <utility>

#include "support/product.h"
#include "support/base64.h"
#include "support/html.h"
#include "support/percent.h"
#include "support/qr_image.h"

// web/connect.html, built into the program.
std::string_view connectPageTemplate();

namespace {

constexpr int qrPixels = 520;

std::string qrBlock(const std::string& link) {
  auto png = qr::encodePng(link, qr::Ecc::medium, qrPixels);
  // Without an image the placeholder is replaced by nothing, and the rest of the page still works
  // for typing.
  if (!png) return {};
  return R"(<div class="qr"><img alt="QR code" src="data:image/png;base64,)" + base64::encode(*png) + R"("></div>)";
}

using Placeholder = std::pair<std::string_view, std::string>;

// One pass from left to right: text put in is never searched again.
std::string fill(std::string_view page, const std::array<Placeholder, 5>& values) {
  std::string out;
  out.reserve(page.size() + 16384);
  std::size_t at = 0;
  for (std::size_t open; (open = page.find("{{", at)) != std::string_view::npos;) {
    out.append(page, at, open - at);
    const Placeholder* match = nullptr;
    for (const auto& value : values) {
      // Each key ends in "}}" and none begins another, so at most one can match here.
      if (page.substr(open).starts_with(value.first)) match = &value;
    }
    if (match) {
      out += match->second;
      at = open + match->first.size();
    } else {
      out += '{';  // not a placeholder; the next brace may start one
      // Only one brace is passed over. In "{{{PIN}}" the first brace is copied and the next search
      // finds "{{PIN}}"; skipping two would miss it.
      at = open + 1;
    }
  }
  out.append(page, at);
  return out;
}

}  // namespace

std::string phoneLink(std::string_view lanAddress, std::string_view port, std::string_view pin) {
  // A PIN edited by hand may hold "&", "#" or spaces; the phone app decodes it.
  return "http://" + std::string(lanAddress) + ":" + std::string(port) + "/#pin=" + percentEncoded(pin);
}

std::string connectPage(std::string_view lanAddress, std::string_view port, std::string_view pin,
                        std::string_view topic) {
  std::string address = "http://" + std::string(lanAddress) + ":" + std::string(port);
  // The QR block goes in unescaped because it is markup; the other values are text and must be
  // escaped, since a PIN may hold "<" or "&".
  return fill(connectPageTemplate(), {{
                                         {"{{QR}}", qrBlock(phoneLink(lanAddress, port, pin))},
                                         {"{{ADDR}}", html::escape(address)},
                                         {"{{PIN}}", html::escape(pin)},
                                         {"{{TOPIC}}", html::escape(topic)},
                                         {"{{LEGAL}}", html::escape(legalNotice)},
                                     }});
}
