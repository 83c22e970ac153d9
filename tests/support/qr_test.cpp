/*
 * Tests the QR encoder in two ways. Its symbols are compared module by module with those of
 * libqrcodegen, over sample texts and at the exact capacity of each version and level. Its
 * pictures are then checked for geometry, and the PNG is read back by a separate reader to see
 * that the text survives the whole path. sameSymbol carries the first half, and darkBox finds the
 * symbol in a picture for the second.
 */
#include "support/qr.h"

#include <gtest/gtest.h>

#include <qrcodegen/qrcodegen.hpp>

#include "common/png_read.h"
#include "common/qr_reader.h"
#include "support/qr_image.h"

namespace {

using qr::Ecc;

// Ordered from L to H; the capacity table in TextBeyondVersionFortyFailsCleanly is indexed in step
// with it.
constexpr Ecc levels[] = {Ecc::low, Ecc::medium, Ecc::quartile, Ecc::high};

const char* levelName(Ecc level) {
  switch (level) {
    case Ecc::low: return "L";
    case Ecc::medium: return "M";
    case Ecc::quartile: return "Q";
    default: return "H";
  }
}

// The reference: libqrcodegen with the same bytes as one byte segment, the
// same level, no level boost, and its own automatic mask.
qrcodegen::QrCode reference(const std::string& text, Ecc level) {
  std::vector<std::uint8_t> bytes(text.begin(), text.end());
  // The cast goes by number, so qr::Ecc must number its levels as the library does, from low as 0
  // to high as 3.
  auto ecl = static_cast<qrcodegen::QrCode::Ecc>(static_cast<int>(level));
  // With the boost on, the library would raise the level whenever the text still fits the version,
  // and the symbols would differ for no fault of the encoder.
  return qrcodegen::QrCode::encodeSegments({qrcodegen::QrSegment::makeBytes(bytes)}, ecl, 1, 40, -1, false);
}

// Compares version, mask and every module; the first differing module is named.
testing::AssertionResult sameSymbol(const std::string& text, Ecc level) {
  auto ours = qr::encode(text, level);
  if (!ours) return testing::AssertionFailure() << "did not encode";
  qrcodegen::QrCode theirs = reference(text, level);
  // Checked before the modules, since another version or mask changes modules all over the symbol
  // and naming the first one would explain nothing.
  if (ours->version != theirs.getVersion() || ours->mask != theirs.getMask()) {
    return testing::AssertionFailure() << "version " << ours->version << " mask " << ours->mask << ", reference version "
                                       << theirs.getVersion() << " mask " << theirs.getMask();
  }
  // Equal sizes and a full module array, 21 * 21 = 441 for version 1, keep the loops below within
  // both symbols.
  if (ours->size != theirs.getSize() || ours->modules.size() != static_cast<std::size_t>(ours->size * ours->size)) {
    return testing::AssertionFailure() << "size " << ours->size;
  }
  for (int y = 0; y < ours->size; ++y) {
    for (int x = 0; x < ours->size; ++x) {
      if (ours->dark(x, y) != theirs.getModule(x, y)) {
        return testing::AssertionFailure() << "module (" << x << ", " << y << ") differs in version " << ours->version
                                           << " mask " << ours->mask;
      }
    }
  }
  return testing::AssertionSuccess();
}

// `piece` must not be empty, or the loop never ends for a length above 0.
std::string repeated(std::string_view piece, std::size_t length) {
  std::string out;
  while (out.size() < length) out += piece;
  // Cuts the last copy to reach the exact length: "Pickwire " for 1273 bytes is 142 copies, 1278
  // bytes, less 5.
  out.resize(length);
  return out;
}

TEST(QrEncode, MatchesTheReferenceEncoderForATableOfTexts) {
  // No text is longer than 1273 bytes, the capacity of version 40 at level H, so each one must
  // encode at all four levels.
  const std::string texts[] = {
      "http://192.168.1.20:8765/#pin=042917",
      "http://127.0.0.1:8765/#pin=000000",
      "",
      "a",
      "Hello, world!",
      repeated("The quick brown fox jumps over the lazy dog. ", 120),
      repeated("0123456789", 400),
      repeated("Pickwire ", 1273),
      std::string("\x00\xff\x80 bytes \xc3\xa9\xe2\x82\xac", 15),
  };
  for (const auto& text : texts) {
    for (Ecc level : levels) EXPECT_TRUE(sameSymbol(text, level)) << levelName(level) << " " << text.size() << " bytes";
  }
}

// Each version's capacity is exact: the fullest text stays in the version and
// one byte more moves to the next, in both encoders, at every level.
TEST(QrEncode, EveryVersionAndLevelMatchesTheReferenceAtItsCapacity) {
  for (Ecc level : levels) {
    for (int version = 1; version <= 40; ++version) {
      std::size_t capacity = static_cast<std::size_t>(qr::byteCapacity(version, level));
      // Lower-case letters keep the text out of the denser numeric and alphanumeric modes, so the
      // byte capacity applies.
      std::string full = repeated("pickwire:8765/#pin=", capacity);
      EXPECT_EQ(qr::encode(full, level)->version, version) << levelName(level);
      EXPECT_TRUE(sameSymbol(full, level)) << levelName(level) << " version " << version;
      // Version 40 has no next version; the test below covers what happens past it.
      if (version < 40) {
        EXPECT_EQ(qr::encode(full + "x", level)->version, version + 1) << levelName(level);
        EXPECT_EQ(reference(full + "x", level).getVersion(), version + 1) << levelName(level);
      }
    }
  }
}

TEST(QrEncode, TextBeyondVersionFortyFailsCleanly) {
  const int largest[] = {2953, 2331, 1663, 1273};  // bytes at version 40, L to H
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(qr::byteCapacity(40, levels[i]), largest[i]);
    std::string fits(static_cast<std::size_t>(largest[i]), 'x');
    EXPECT_TRUE(qr::encode(fits, levels[i]).has_value()) << levelName(levels[i]);
    EXPECT_FALSE(qr::encode(fits + "x", levels[i]).has_value()) << levelName(levels[i]);
    // The PNG path must pass the failure on as an empty result too.
    EXPECT_FALSE(qr::encodePng(fits + "x", levels[i], 520).has_value()) << levelName(levels[i]);
  }
  EXPECT_FALSE(qr::encode(std::string(1 << 20, 'x'), Ecc::low).has_value());
}

// The bounding box of the dark pixels.
struct Box {
  int left, top, right, bottom;  // right and bottom exclusive
};

Box darkBox(const RgbaImage& image) {
  // Starts inside out, so the first dark pixel sets all four sides: in a 29 by 29 image a pixel at
  // (4, 4) turns {29, 29, 0, 0} into {4, 4, 5, 5}. An image with no dark pixel returns the
  // inverted box.
  Box box{image.width, image.height, 0, 0};
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      // Only the first channel is read: 0 is dark, anything else is light.
      if (image.at(x, y)[0] != 0) continue;
      box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1), std::max(box.bottom, y + 1)};
    }
  }
  return box;
}

TEST(QrImage, WholePixelModulesCentredWithTheQuietZone) {
  struct Case {
    std::string text;
    Ecc level;
    int pixels;
  };
  const Case cases[] = {
      {"http://192.168.1.20:8765/#pin=042917", Ecc::medium, 520},
      {repeated("x", 2331), Ecc::medium, 520},  // version 40: 177 modules, 2 pixels each
      {"a", Ecc::low, 29},                      // version 1 at one pixel a module: exactly the quiet zone
  };
  for (const auto& c : cases) {
    auto symbol = qr::encode(c.text, c.level);
    ASSERT_TRUE(symbol);
    auto image = qr::render(*symbol, c.pixels);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width, c.pixels);
    ASSERT_EQ(image->height, c.pixels);
    // The 8 is the quiet zone, 4 modules on each side. Division rounds down to whole pixels:
    // version 40 in 520 pixels gives 520 / 185 = 2, so the symbol takes 354 and leaves 83 on each
    // side.
    int scale = c.pixels / (symbol->size + 8);
    Box box = darkBox(*image);
    // The finders put dark modules in the symbol's corners, so the box is the whole symbol.
    EXPECT_EQ(box.right - box.left, symbol->size * scale);
    EXPECT_EQ(box.bottom - box.top, symbol->size * scale);
    EXPECT_GE(box.left, 4 * scale);
    EXPECT_GE(box.top, 4 * scale);
    // An odd number of spare pixels cannot be split evenly, so the margins may differ by one.
    EXPECT_LE(std::abs(box.left - (c.pixels - box.right)), 1);
    EXPECT_LE(std::abs(box.top - (c.pixels - box.bottom)), 1);
    for (int y = 0; y < symbol->size; ++y) {
      for (int x = 0; x < symbol->size; ++x) {
        // Every pixel of a module has the module's colour.
        for (auto [dx, dy] : {std::pair{0, 0}, {scale - 1, scale - 1}}) {
          // Samples two opposite corners of the module, which are the same pixel at scale 1. A
          // module drawn too small or shifted shows up at one of them.
          const std::uint8_t* pixel = image->at(box.left + x * scale + dx, box.top + y * scale + dy);
          ASSERT_EQ(pixel[0] == 0, symbol->dark(x, y)) << x << ", " << y;
          ASSERT_EQ(pixel[3], 255);
        }
      }
    }
  }
  // Version 1 needs 21 + 8 = 29 pixels, so at 28 not even one pixel a module fits.
  EXPECT_FALSE(qr::render(*qr::encode("a", Ecc::low), 28).has_value()) << "too small for the quiet zone";
}

TEST(QrImage, ZbarReadsThePngBackToTheText) {
  struct Case {
    std::string text;
    Ecc level;
  };
  const Case cases[] = {
      {"http://192.168.1.20:8765/#pin=042917", Ecc::medium},
      {"http://127.0.0.1:65535/#pin=999999", Ecc::low},
      {repeated("Keep the black Pickwire window open while you play. ", 300), Ecc::high},
      {repeated("0123456789abcdef", 1200), Ecc::quartile},
  };
  for (const auto& c : cases) {
    auto png = qr::encodePng(c.text, c.level, 520);
    ASSERT_TRUE(png);
    auto decoded = decodePng(*png);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 520);
    // The placeholder makes an unreadable picture fail as a plain text mismatch instead of
    // throwing.
    EXPECT_EQ(readQrCode(*png).value_or("(no code)"), c.text) << levelName(c.level);
  }
}

}  // namespace
