/*
 * Checks how a request body becomes typed fields. readFields parses the text into a JSON object,
 * and requiredNumber, optionalNumber, optionalFlag and numberList then read single values from it,
 * either falling back to a default or throwing ApiError. A table of bodies covers parsing together
 * with the first and third of these readers; the FieldRules tests cover the remaining rules.
 */
#include "host/fields.h"

#include <gtest/gtest.h>

#include "support/errors.h"

#include <cstdint>
#include <variant>

namespace {

// One row of the table: a body and what the two readers must give for it. The name becomes part of
// the test's name, so it must be unique and made of letters, digits or underscores.
struct BodyCase {
  const char* name;
  std::string body;
  // What requiredNumber("championId") gives, or the error message.
  std::variant<std::int64_t, std::string> championId;
  bool lock;
};

class BodyReading : public testing::TestWithParam<BodyCase> {};

TEST_P(BodyReading, ReadsTheFieldsByTheRules) {
  const auto& c = GetParam();
  Fields fields = readFields(c.body);
  // An array, null, broken text or an empty body must still give an object, so the readers can
  // look up keys without checking first.
  ASSERT_TRUE(fields.is_object());
  if (std::holds_alternative<std::int64_t>(c.championId)) {
    EXPECT_EQ(requiredNumber(fields, "championId"), std::get<std::int64_t>(c.championId));
  } else {
    try {
      requiredNumber(fields, "championId");
      ADD_FAILURE() << "no error";
    } catch (const ApiError& error) {
      EXPECT_EQ(error.what(), std::get<std::string>(c.championId));
      EXPECT_EQ(error.status, 400);
    }
  }
  // Checked even where championId is missing: a missing or non-boolean lock reads as false, not as
  // an error.
  EXPECT_EQ(optionalFlag(fields, "lock"), c.lock);
}

const std::string missing = "Missing championId";

// Fractions are cut toward zero, so 157.9 gives 157 and -2.7 gives -2. Values past the range stop
// at its end: 18446744073709551615 gives INT64_MAX, not the -1 that wrapping would give.
INSTANTIATE_TEST_SUITE_P(
    Bodies, BodyReading,
    testing::Values(BodyCase{"Plain", R"({"championId":157,"lock":true})", std::int64_t{157}, true},
                    BodyCase{"FractionTruncates", R"({"championId":157.9,"lock":"yes"})", std::int64_t{157}, false},
                    BodyCase{"NegativeTruncatesTowardZero", R"({"championId":-2.7})", std::int64_t{-2}, false},
                    BodyCase{"NumberAsStringIsMissing", R"({"championId":"157"})", missing, false},
                    BodyCase{"Array", R"([{"championId":1}])", missing, false},
                    BodyCase{"Null", "null", missing, false},
                    BodyCase{"Malformed", R"({"championId":1,)", missing, false},
                    BodyCase{"Empty", "", missing, false},
                    BodyCase{"CutOff", R"({"championId":12, "lock": tr)", missing, false},
                    BodyCase{"DuplicateKeyKeepsTheLast", R"({"championId":1,"championId":2})", std::int64_t{2}, false},
                    BodyCase{"TextAfterTheValueIsIgnored", R"({"championId":5} trailing {)", std::int64_t{5}, false},
                    BodyCase{"LockOneIsNotTrue", R"({"championId":1,"lock":1})", std::int64_t{1}, false},
                    BodyCase{"HugeNumberSaturates", R"({"championId":1e300})", std::int64_t{INT64_MAX}, false},
                    BodyCase{"UnsignedAboveRangeSaturates", R"({"championId":18446744073709551615})",
                             std::int64_t{INT64_MAX}, false},
                    // A whole body nested 300 deep reads as no fields at all.
                    BodyCase{"NestedTooDeep",
                             R"({"championId":157,"x":)" + std::string(300, '[') + std::string(300, ']') + "}",
                             missing, false}),
    [](const auto& info) { return info.param.name; });

TEST(FieldRules, SeveralRequiredNumbersReportTheFirstMissing) {
  Fields onlyFirst = readFields(R"({"spell1Id":4})");
  EXPECT_EQ(requiredNumber(onlyFirst, "spell1Id"), 4);
  // The inner catch checks the message and rethrows, so that EXPECT_THROW can check the type; it
  // also fails if nothing is thrown.
  EXPECT_THROW(
      {
        try {
          requiredNumber(onlyFirst, "spell2Id");
        } catch (const ApiError& e) {
          EXPECT_STREQ(e.what(), "Missing spell2Id");
          throw;
        }
      },
      ApiError);
}

TEST(FieldRules, OptionalNumberIsZeroUnlessANumber) {
  Fields fields = readFields(R"({"a":3.9,"b":"4","c":null})");
  // Zero also stands for an absent value, so a caller cannot tell that from a sent 0.
  EXPECT_EQ(optionalNumber(fields, "a"), 3);
  EXPECT_EQ(optionalNumber(fields, "b"), 0);
  EXPECT_EQ(optionalNumber(fields, "c"), 0);
  EXPECT_EQ(optionalNumber(fields, "absent"), 0);
}

TEST(FieldRules, NumberList) {
  EXPECT_EQ(numberList(readFields(R"({"perks":[8005, 9111.7, -1.5]})"), "perks"),
            (std::vector<std::int64_t>{8005, 9111, -1}));
  // A value that is no list, or none at all, gives an empty list, while one bad element in a real
  // list throws instead of being skipped.
  EXPECT_TRUE(numberList(readFields(R"({"perks":"8005"})"), "perks").empty());
  EXPECT_TRUE(numberList(readFields("{}"), "perks").empty());
  try {
    numberList(readFields(R"({"perks":[8005,"x"]})"), "perks");
    ADD_FAILURE() << "no error";
  } catch (const ApiError& error) {
    EXPECT_STREQ(error.what(), "Bad rune list.");
  }
}

}  // namespace
