// The bytes that answers read side by side may hold together.
#include "client/answer_budget.h"

#include <gtest/gtest.h>

namespace {

TEST(AnswerBudget, AGrowthThatDoesNotFitTakesNothingAndAGoneShareGivesItsPartBack) {
  client::AnswerBudget budget(10);
  std::size_t heldByFirst = 0;
  {
    client::AnswerBudget::Share first(&budget, &heldByFirst);
    client::AnswerBudget::Share refused(&budget);
    client::AnswerBudget::Share third(&budget);
    EXPECT_TRUE(first.holds(6));
    EXPECT_FALSE(refused.holds(6)) << "6 and 6 are over 10";
    // The refused 6 was not counted: 4 more still fit beside the first 6.
    EXPECT_TRUE(third.holds(4));
    EXPECT_FALSE(first.holds(7)) << "growing by 1 more is over 10";
    EXPECT_TRUE(first.holds(6)) << "no growth";
  }
  EXPECT_EQ(heldByFirst, 6u);
  client::AnswerBudget::Share alone(&budget);
  EXPECT_TRUE(alone.holds(10)) << "both shares gave their parts back";
}

}  // namespace
