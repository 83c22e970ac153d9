#include "support/qr.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>

namespace qr {
namespace {

constexpr int minVersion = 1;
constexpr int maxVersion = 40;

// Error-correction codewords in each block, by level (L, M, Q, H) and version (index 0 unused).
constexpr std::array<std::array<int, 41>, 4> eccPerBlock = {{
    {0,  7,  10, 15, 20, 26, 18, 20, 24, 30, 18, 20, 24, 26, 30, 22, 24, 28, 30, 28, 28,
     28, 28, 30, 30, 26, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
    {0,  10, 16, 26, 18, 24, 16, 18, 22, 22, 26, 30, 22, 22, 24, 24, 28, 28, 26, 26, 26,
     26, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28},
    {0,  13, 22, 18, 26, 18, 24, 18, 22, 20, 24, 28, 26, 24, 20, 30, 24, 28, 28, 26, 30,
     28, 30, 30, 30, 30, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
    {0,  17, 28, 22, 16, 22, 28, 26, 26, 24, 28, 24, 28, 22, 24, 24, 30, 28, 28, 26, 28,
     30, 24, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
}};

// Error-correction blocks, by level and version.
constexpr std::array<std::array<int, 41>, 4> blockCount = {{
    {0,  1,  1,  1,  1,  1,  2,  2,  2,  2,  4,  4,  4,  4,  4,  6,  6,  6,  6,  7,  8,
     8,  9,  9,  10, 12, 12, 12, 13, 14, 15, 16, 17, 18, 19, 19, 20, 21, 22, 24, 25},
    {0,  1,  1,  1,  2,  2,  4,  4,  4,  5,  5,  5,  8,  9,  9,  10, 10, 11, 13, 14, 16,
     17, 17, 18, 20, 21, 23, 25, 26, 28, 29, 31, 33, 35, 37, 38, 40, 43, 45, 47, 49},
    {0,  1,  1,  2,  2,  4,  4,  6,  6,  8,  8,  8,  10, 12, 16, 12, 17, 16, 18, 21, 20,
     23, 23, 25, 27, 29, 34, 34, 35, 38, 40, 43, 45, 48, 51, 53, 56, 59, 62, 65, 68},
    {0,  1,  1,  2,  4,  4,  4,  5,  6,  8,  8,  11, 11, 16, 16, 18, 16, 19, 21, 25, 25,
     25, 34, 30, 32, 35, 37, 40, 42, 45, 48, 51, 54, 57, 60, 63, 66, 70, 74, 77, 81},
}};

// The two level bits of the format information: L 01, M 00, Q 11, H 10.
constexpr std::array<int, 4> levelFormatBits = {1, 0, 3, 2};

int levelIndex(Ecc level) { return static_cast<int>(level); }

int symbolSize(int version) { return 4 * version + 17; }

int ceilDiv(int a, int b) { return (a + b - 1) / b; }

// Centres of the alignment patterns along each axis.
std::vector<int> alignmentCentres(int version) {
  if (version == 1) return {};
  int count = version / 7 + 2;
  int last = symbolSize(version) - 7;
  // Evenly spaced back from the last by an even step; version 32 is the one
  // version whose step the standard sets narrower than this rule gives.
  int step = version == 32 ? 26 : 2 * ceilDiv(last - 6, 2 * (count - 1));
  std::vector<int> centres(count);
  centres[0] = 6;
  for (int i = count - 1, at = last; i >= 1; --i, at -= step) centres[i] = at;
  return centres;
}

// Modules left for codewords once the function patterns are drawn.
int dataModules(int version) {
  int size = symbolSize(version);
  int functions = 3 * 64          // finders with their separators
                  + 2 * (size - 16)  // timing patterns between the separators
                  + 2 * 15 + 1;   // two copies of the format bits and the dark module
  if (version >= 2) {
    int count = version / 7 + 2;
    // Patterns that sit on a timing pattern share five modules with it.
    functions += 25 * (count * count - 3) - 2 * 5 * (count - 2);
  }
  if (version >= 7) functions += 2 * 18;
  return size * size - functions;
}

int totalCodewords(int version) { return dataModules(version) / 8; }

int dataCodewords(int version, Ecc level) {
  int l = levelIndex(level);
  return totalCodewords(version) - blockCount[l][version] * eccPerBlock[l][version];
}

long long bitsNeeded(std::size_t byteCount, int version) {
  int countBits = version <= 9 ? 8 : 16;
  return 4 + countBits + 8 * static_cast<long long>(byteCount);
}

// ---- Reed-Solomon over GF(256) with the field polynomial x^8 + x^4 + x^3 + x^2 + 1 ----

struct Field {
  std::array<std::uint8_t, 512> exp{};
  std::array<int, 256> log{};
  Field() {
    int value = 1;
    for (int i = 0; i < 255; ++i) {
      exp[i] = static_cast<std::uint8_t>(value);
      log[value] = i;
      value <<= 1;
      if (value & 0x100) value ^= 0x11d;
    }
    for (int i = 255; i < 512; ++i) exp[i] = exp[i - 255];
  }
  std::uint8_t multiply(std::uint8_t a, std::uint8_t b) const {
    if (a == 0 || b == 0) return 0;
    return exp[log[a] + log[b]];
  }
};

const Field& field() {
  static const Field instance;
  return instance;
}

// Coefficients of (x - a^0)(x - a^1)...(x - a^(degree-1)), highest first, the leading 1 left out.
std::vector<std::uint8_t> generatorPolynomial(int degree) {
  const Field& f = field();
  std::vector<std::uint8_t> poly(degree, 0);
  poly[degree - 1] = 1;  // start from the constant 1
  std::uint8_t root = 1;
  for (int i = 0; i < degree; ++i) {
    // Multiply by (x + root): shift up one place and add root times the old polynomial.
    for (int j = 0; j < degree; ++j) {
      poly[j] = f.multiply(poly[j], root);
      if (j + 1 < degree) poly[j] ^= poly[j + 1];
    }
    root = f.multiply(root, 2);
  }
  return poly;
}

std::vector<std::uint8_t> remainder(const std::vector<std::uint8_t>& data, const std::vector<std::uint8_t>& generator) {
  const Field& f = field();
  std::vector<std::uint8_t> rest(generator.size(), 0);
  for (std::uint8_t byte : data) {
    std::uint8_t factor = byte ^ rest.front();
    rest.erase(rest.begin());
    rest.push_back(0);
    for (std::size_t i = 0; i < rest.size(); ++i) rest[i] ^= f.multiply(generator[i], factor);
  }
  return rest;
}

// ---- The data codewords ----

class BitWriter {
 public:
  void put(unsigned value, int count) {
    for (int i = count - 1; i >= 0; --i) bits_.push_back(static_cast<std::uint8_t>(value >> i & 1));
  }
  std::size_t size() const { return bits_.size(); }
  std::vector<std::uint8_t> bytes() const {
    std::vector<std::uint8_t> out(bits_.size() / 8, 0);
    for (std::size_t i = 0; i < out.size() * 8; ++i) out[i / 8] |= static_cast<std::uint8_t>(bits_[i] << (7 - i % 8));
    return out;
  }

 private:
  std::vector<std::uint8_t> bits_;
};

std::vector<std::uint8_t> dataStream(std::string_view text, int version, Ecc level) {
  int capacityBits = dataCodewords(version, level) * 8;
  BitWriter bits;
  bits.put(0b0100, 4);  // byte mode
  bits.put(static_cast<unsigned>(text.size()), version <= 9 ? 8 : 16);
  for (char c : text) bits.put(static_cast<unsigned char>(c), 8);
  int terminator = std::min<int>(4, capacityBits - static_cast<int>(bits.size()));
  bits.put(0, terminator);
  bits.put(0, static_cast<int>((8 - bits.size() % 8) % 8));
  for (unsigned pad = 0xec; static_cast<int>(bits.size()) < capacityBits; pad ^= 0xec ^ 0x11) bits.put(pad, 8);
  return bits.bytes();
}

// Splits the data into blocks, adds each block's error correction, and interleaves them.
std::vector<std::uint8_t> withErrorCorrection(const std::vector<std::uint8_t>& data, int version, Ecc level) {
  int blocks = blockCount[levelIndex(level)][version];
  int ecc = eccPerBlock[levelIndex(level)][version];
  int total = totalCodewords(version);
  int shortBlockLength = total / blocks;
  int longBlocks = total % blocks;
  int shortBlocks = blocks - longBlocks;
  std::vector<std::uint8_t> generator = generatorPolynomial(ecc);

  std::vector<std::vector<std::uint8_t>> dataBlocks;
  std::vector<std::vector<std::uint8_t>> eccBlocks;
  std::size_t at = 0;
  for (int b = 0; b < blocks; ++b) {
    std::size_t length = static_cast<std::size_t>(shortBlockLength - ecc + (b < shortBlocks ? 0 : 1));
    dataBlocks.emplace_back(data.begin() + static_cast<std::ptrdiff_t>(at),
                            data.begin() + static_cast<std::ptrdiff_t>(at + length));
    eccBlocks.push_back(remainder(dataBlocks.back(), generator));
    at += length;
  }

  std::vector<std::uint8_t> out;
  out.reserve(static_cast<std::size_t>(total));
  for (std::size_t i = 0; i < dataBlocks.back().size(); ++i) {
    for (const auto& block : dataBlocks) {
      if (i < block.size()) out.push_back(block[i]);
    }
  }
  for (int i = 0; i < ecc; ++i) {
    for (const auto& block : eccBlocks) out.push_back(block[static_cast<std::size_t>(i)]);
  }
  return out;
}

// ---- The module matrix ----

// Remainder of `value` divided by `generator`, both as polynomials over GF(2).
int polyRemainder(int value, int generator) {
  auto degree = [](int v) {
    int d = -1;
    for (; v != 0; v >>= 1) ++d;
    return d;
  };
  int generatorDegree = degree(generator);
  for (int d = degree(value); d >= generatorDegree; d = degree(value)) value ^= generator << (d - generatorDegree);
  return value;
}

class Matrix {
 public:
  explicit Matrix(int version)
      : version_(version), size_(symbolSize(version)), dark_(cells(), 0), function_(cells(), 0) {
    drawFunctionPatterns();
  }

  void placeCodewords(const std::vector<std::uint8_t>& codewords) {
    std::size_t bit = 0;
    std::size_t bitCount = codewords.size() * 8;
    bool upward = true;
    for (int right = size_ - 1; right > 0; right -= 2) {
      if (right == 6) right = 5;  // the vertical timing pattern's column is skipped whole
      for (int step = 0; step < size_; ++step) {
        int y = upward ? size_ - 1 - step : step;
        for (int x : {right, right - 1}) {
          if (function_[index(x, y)]) continue;
          // Modules past the last codeword are the remainder bits, light.
          if (bit < bitCount) dark_[index(x, y)] = codewords[bit / 8] >> (7 - bit % 8) & 1;
          ++bit;
        }
      }
      upward = !upward;
    }
  }

  // Flips the data modules that the mask selects; applying it twice undoes it.
  void applyMask(int mask) {
    for (int y = 0; y < size_; ++y) {
      for (int x = 0; x < size_; ++x) {
        if (!function_[index(x, y)] && maskSelects(mask, x, y)) dark_[index(x, y)] ^= 1;
      }
    }
  }

  void drawFormatBits(Ecc level, int mask) {
    int data = levelFormatBits[levelIndex(level)] << 3 | mask;
    int bits = (data << 10 | polyRemainder(data << 10, 0x537)) ^ 0x5412;
    auto bit = [bits](int i) { return (bits >> i & 1) != 0; };
    // Around the top-left finder: down column 8, then left along row 8, stepping over the timing patterns.
    for (int i = 0; i <= 5; ++i) set(8, i, bit(i));
    set(8, 7, bit(6));
    set(8, 8, bit(7));
    set(7, 8, bit(8));
    for (int i = 9; i < 15; ++i) set(14 - i, 8, bit(i));
    // The second copy, split between the other two finders.
    for (int i = 0; i < 8; ++i) set(size_ - 1 - i, 8, bit(i));
    for (int i = 8; i < 15; ++i) set(8, size_ - 15 + i, bit(i));
    set(8, size_ - 8, true);  // always dark
  }

  long penalty() const;

  Symbol symbol(int mask) const { return Symbol{version_, mask, size_, dark_}; }

 private:
  std::size_t cells() const { return static_cast<std::size_t>(size_) * size_; }
  std::size_t index(int x, int y) const { return static_cast<std::size_t>(y) * size_ + x; }
  bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < size_ && y < size_; }

  void set(int x, int y, bool dark) {
    dark_[index(x, y)] = dark ? 1 : 0;
    function_[index(x, y)] = 1;
  }

  static bool maskSelects(int mask, int x, int y) {
    switch (mask) {
      case 0: return (y + x) % 2 == 0;
      case 1: return y % 2 == 0;
      case 2: return x % 3 == 0;
      case 3: return (y + x) % 3 == 0;
      case 4: return (y / 2 + x / 3) % 2 == 0;
      case 5: return y * x % 2 + y * x % 3 == 0;
      case 6: return (y * x % 2 + y * x % 3) % 2 == 0;
      default: return ((y + x) % 2 + y * x % 3) % 2 == 0;
    }
  }

  void drawFunctionPatterns() {
    for (int i = 0; i < size_; ++i) {
      set(6, i, i % 2 == 0);
      set(i, 6, i % 2 == 0);
    }
    drawFinder(3, 3);
    drawFinder(size_ - 4, 3);
    drawFinder(3, size_ - 4);

    std::vector<int> centres = alignmentCentres(version_);
    std::size_t last = centres.empty() ? 0 : centres.size() - 1;
    for (std::size_t i = 0; i < centres.size(); ++i) {
      for (std::size_t j = 0; j < centres.size(); ++j) {
        bool onFinder = (i == 0 && j == 0) || (i == 0 && j == last) || (i == last && j == 0);
        if (!onFinder) drawAlignment(centres[i], centres[j]);
      }
    }

    drawFormatBits(Ecc::low, 0);  // reserves the format modules; the real bits come with the mask
    drawVersionBits();
  }

  // The 7 by 7 finder with its one-module light separator, clipped at the edges.
  void drawFinder(int cx, int cy) {
    for (int dy = -4; dy <= 4; ++dy) {
      for (int dx = -4; dx <= 4; ++dx) {
        int ring = std::max(std::abs(dx), std::abs(dy));
        if (inside(cx + dx, cy + dy)) set(cx + dx, cy + dy, ring != 2 && ring != 4);
      }
    }
  }

  void drawAlignment(int cx, int cy) {
    for (int dy = -2; dy <= 2; ++dy) {
      for (int dx = -2; dx <= 2; ++dx) set(cx + dx, cy + dy, std::max(std::abs(dx), std::abs(dy)) != 1);
    }
  }

  void drawVersionBits() {
    if (version_ < 7) return;
    int bits = version_ << 12 | polyRemainder(version_ << 12, 0x1f25);
    for (int i = 0; i < 18; ++i) {
      bool dark = (bits >> i & 1) != 0;
      int across = size_ - 11 + i % 3;
      int along = i / 3;
      set(across, along, dark);  // above the top-right finder
      set(along, across, dark);  // left of the bottom-left finder
    }
  }

  int version_;
  int size_;
  std::vector<std::uint8_t> dark_;
  std::vector<std::uint8_t> function_;
};

// ---- Mask penalty ----

constexpr long sameColourRun = 3;     // a run of five, plus one per module beyond
constexpr long sameColourBlock = 3;   // each 2 by 2 block of one colour
constexpr long finderLike = 40;       // each 1:1:3:1:1 pattern beside four light modules
constexpr long imbalance = 10;        // each 5 % step away from half dark

// Penalty of one row or column for long runs and finder-like patterns.
long linePenalty(const std::uint8_t* line, std::ptrdiff_t stride, int size) {
  long total = 0;
  // Run lengths, alternating colours, beginning and ending with a light run;
  // the quiet zone around the symbol makes both end runs as long as needed.
  std::vector<int> runs;
  if (line[0]) runs.push_back(0);
  int length = 0;
  for (int i = 0; i < size; ++i) {
    bool sameAsBefore = i > 0 && line[i * stride] == line[(i - 1) * stride];
    if (i > 0 && !sameAsBefore) {
      runs.push_back(length);
      length = 0;
    }
    ++length;
  }
  runs.push_back(length);
  for (int run : runs) {
    if (run >= 5) total += sameColourRun + run - 5;
  }
  if (runs.size() % 2 == 0) runs.push_back(0);  // the line ended dark
  constexpr int quietZone = std::numeric_limits<int>::max() / 8;
  runs.front() += quietZone;
  runs.back() += quietZone;

  for (std::size_t r = 0; r + 6 < runs.size(); r += 2) {
    int n = runs[r + 1];
    bool core = runs[r + 2] == n && runs[r + 3] == 3 * n && runs[r + 4] == n && runs[r + 5] == n;
    if (!core) continue;
    long before = runs[r];
    long after = runs[r + 6];
    if (before >= 4L * n && after >= n) total += finderLike;
    if (after >= 4L * n && before >= n) total += finderLike;
  }
  return total;
}

long Matrix::penalty() const {
  long total = 0;
  for (int i = 0; i < size_; ++i) {
    total += linePenalty(&dark_[index(0, i)], 1, size_);
    total += linePenalty(&dark_[index(i, 0)], size_, size_);
  }
  for (int y = 0; y + 1 < size_; ++y) {
    for (int x = 0; x + 1 < size_; ++x) {
      std::uint8_t c = dark_[index(x, y)];
      if (dark_[index(x + 1, y)] == c && dark_[index(x, y + 1)] == c && dark_[index(x + 1, y + 1)] == c) {
        total += sameColourBlock;
      }
    }
  }
  long darkCount = std::count(dark_.begin(), dark_.end(), 1);
  long all = static_cast<long>(cells());
  // The smallest k with the dark share within 50 % +- (5 + 5k) %.
  long deviation = std::abs(20 * darkCount - 10 * all);
  long k = std::max(0L, (deviation + all - 1) / all - 1);
  total += imbalance * k;
  return total;
}

}  // namespace

int byteCapacity(int version, Ecc level) {
  int countBits = version <= 9 ? 8 : 16;
  return (dataCodewords(version, level) * 8 - 4 - countBits) / 8;
}

std::optional<Symbol> encode(std::string_view bytes, Ecc level) {
  int version = minVersion;
  while (version <= maxVersion && bitsNeeded(bytes.size(), version) > dataCodewords(version, level) * 8LL) ++version;
  if (version > maxVersion) return std::nullopt;

  Matrix matrix(version);
  matrix.placeCodewords(withErrorCorrection(dataStream(bytes, version, level), version, level));

  int bestMask = 0;
  long bestPenalty = std::numeric_limits<long>::max();
  for (int mask = 0; mask < 8; ++mask) {
    matrix.applyMask(mask);
    matrix.drawFormatBits(level, mask);
    long penalty = matrix.penalty();
    if (penalty < bestPenalty) {
      bestPenalty = penalty;
      bestMask = mask;
    }
    matrix.applyMask(mask);
  }
  matrix.applyMask(bestMask);
  matrix.drawFormatBits(level, bestMask);
  return matrix.symbol(bestMask);
}

}  // namespace qr
