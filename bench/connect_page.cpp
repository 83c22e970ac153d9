// The cost of building the connect page, which happens on every request for
// "/connect": the QR code of the phone link, its 520 by 520 PNG, Base64, and
// filling the template. Parts are timed alone too, and the QR encoding beside
// libqrcodegen's for the same link in the same run.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <qrcodegen/qrcodegen.hpp>

#include "figures.h"
#include "host/connect_page.h"
#include "support/base64.h"
#include "support/qr_image.h"

using Clock = std::chrono::steady_clock;

namespace {

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Median microseconds of `runs` calls, after a few untimed ones.
double timed(int runs, const std::function<std::size_t()>& call) {
  std::size_t sink = 0;
  for (int i = 0; i < 5; ++i) sink += call();
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    auto start = Clock::now();
    sink += call();
    times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  if (sink == 0) std::printf("(nothing built)\n");
  return median(times);
}

}  // namespace

int main() {
  const std::string lan = "192.168.1.20", port = "8765", pin = "042917", topic = "pickwire-k3j9x2a7";
  const std::string link = phoneLink(lan, port, pin);
  const int runs = 400;

  double page = timed(runs, [&] { return connectPage(lan, port, pin, topic).size(); });
  double encode = timed(runs, [&] { return qr::encode(link, qr::Ecc::medium)->modules.size(); });
  auto symbol = *qr::encode(link, qr::Ecc::medium);
  double render = timed(runs, [&] { return qr::render(symbol, 520)->pixels.size(); });
  auto image = *qr::render(symbol, 520);
  double png = timed(runs, [&] { return encodePng(image).size(); });
  std::string pngBytes = encodePng(image);
  double base64 = timed(runs, [&] { return base64::encode(pngBytes).size(); });
  std::vector<std::uint8_t> bytes(link.begin(), link.end());
  double reference = timed(runs, [&] {
    auto code = qrcodegen::QrCode::encodeSegments({qrcodegen::QrSegment::makeBytes(bytes)},
                                                  qrcodegen::QrCode::Ecc::MEDIUM, 1, 40, -1, false);
    return static_cast<std::size_t>(code.getSize());
  });

  std::printf("connect page build (link of %zu bytes, QR version %d): %.0f us (median of %d)\n", link.size(),
              symbol.version, page, runs);
  std::printf("  QR encoding %.0f us, drawing 520x520 %.0f us, PNG %.0f us (%zu bytes), Base64 %.0f us\n", encode,
              render, png, pngBytes.size(), base64);
  std::printf("QR encoding beside libqrcodegen for the same link: %.0f us vs %.0f us, ratio %.2f\n", encode, reference,
              encode / reference);
  figure("connect page build (QR, PNG, Base64, template)", format(page / 1000.0, 2, "ms"));
  return 0;
}
