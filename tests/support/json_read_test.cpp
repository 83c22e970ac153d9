/*
 * Checks decodeWhole, which accepts a text only if it is one document, and decodeFirst, which
 * takes the leading value and ignores what follows. Both report failure as null. The helpers build
 * texts of an exact depth, so that maxDepth is tested on both sides.
 */
#include "support/json_read.h"

#include <gtest/gtest.h>

#include <string>

namespace {
using nlohmann::json;
using namespace json_read;

// nested(3) gives "[[[]]]".
std::string nested(std::size_t depth, char open = '[', char close = ']') {
  return std::string(depth, open) + std::string(depth, close);
}

// Objects nested `depth` deep: {"a":{"a":...{}}}.
std::string nestedObjects(std::size_t depth) {
  std::string text;
  // Starts at 1 because the innermost {} is itself a level: depth 3 wraps it twice.
  for (std::size_t level = 1; level < depth; ++level) text += R"({"a":)";
  return text + "{}" + std::string(depth - 1, '}');
}

TEST(Decode, ReadsOneDocumentWholeOrTheFirstValue) {
  struct Case {
    const char* text;
    json whole;
    json first;
  };
  // The last three are well formed at a glance but have no valid value: a number beyond double's
  // range, a lone surrogate, and a byte that is not UTF-8.
  const Case cases[] = {
      {R"({"a":1})", {{"a", 1}}, {{"a", 1}}},
      {R"( {"a":1} )", {{"a", 1}}, {{"a", 1}}},
      {R"({"a":1} trailing {)", nullptr, {{"a", 1}}},
      {R"({"a":1}{"b":2})", nullptr, {{"a", 1}}},
      {"7", 7, 7},
      {"", nullptr, nullptr},
      {"[1,2", nullptr, nullptr},
      {"1e400", nullptr, nullptr},
      {R"("\ud800")", nullptr, nullptr},
      {"\"\xff\"", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decodeWhole(c.text), c.whole) << c.text;
    EXPECT_EQ(decodeFirst(c.text), c.first) << c.text;
  }
}

TEST(Decode, NestingUpToTheLimitReadsAndDeeperReadsAsNothing) {
  for (const auto& text : {nested(maxDepth), nestedObjects(maxDepth)}) {
    EXPECT_FALSE(decodeWhole(text).is_null());
    EXPECT_FALSE(decodeFirst(text + " and more").is_null());
  }
  for (const auto& text : {nested(maxDepth + 1), nestedObjects(maxDepth + 1)}) {
    EXPECT_TRUE(decodeWhole(text).is_null());
    EXPECT_TRUE(decodeFirst(text).is_null());
  }
  // Only the first value counts: deep text after it does not.
  EXPECT_EQ(decodeFirst("[1] " + nested(maxDepth + 1)), json::array({1}));
}

// A megabyte of "[" once overflowed the stack: the document was copied, one
// call per level, after it was read.
TEST(Decode, AMegabyteOfNestingReadsAsNothingWithoutExhaustingTheStack) {
  // The 500,000 opening brackets and as many closing ones make the megabyte.
  const std::string text = R"({"championId":1,"x":)" + nested(500'000) + "}";
  EXPECT_TRUE(decodeWhole(text).is_null());
  EXPECT_TRUE(decodeFirst(text).is_null());
}

}  // namespace
