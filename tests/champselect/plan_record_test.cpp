/*
 * Checks that PlanRecord keeps a pick and a ban plan against writers holding an older copy. copy
 * hands out a generation, and update and endIfUnchanged change nothing once a later set has
 * replaced it; view and viewVersion show the outcome.
 */
#include "champselect/plan_record.h"

#include <gtest/gtest.h>

namespace plan_record_cases {
using namespace champselect;
using nlohmann::json;

TEST(PlanRecord, ANewerRequestWinsOverAPassFromAnOlderCopy) {
  PlanRecord plan;
  plan.set(PlanKind::pick, {99, 103}, 5, 14, 7);
  const auto old = plan.copy(PlanKind::pick);
  // This set comes after old was copied, so both later calls with old.generation must leave {238}
  // active.
  plan.set(PlanKind::pick, {238}, 0, 14, 7);
  EXPECT_FALSE(plan.update(PlanKind::pick, old.generation, [](PlanRecord::Side& side) { side.active = false; }));
  plan.endIfUnchanged(PlanKind::pick, old.generation);
  EXPECT_EQ(plan.view()["pick"], json({{"active", true}, {"championIds", {238}}, {"lockWithSecondsLeft", 0},
                                       {"reasons", json::array()}}));

  plan.clear(PlanKind::pick);
  EXPECT_FALSE(plan.update(PlanKind::pick, old.generation + 1, [](PlanRecord::Side& side) { side.active = true; }));
  EXPECT_EQ(plan.view(), json({{"pick", nullptr}, {"ban", nullptr}}));
}

TEST(PlanRecord, SidesAreApartAndAnEmptyListClears) {
  PlanRecord plan;
  plan.set(PlanKind::ban, {238}, 0, 4, 7);
  plan.set(PlanKind::pick, {99}, 20, 14, 7);
  // An empty champion list removes the pick plan, so action 14 has none, while the ban for action
  // 4 stays planned.
  plan.set(PlanKind::pick, {}, 20, 14, 7);
  EXPECT_EQ(plan.view()["pick"], nullptr);
  EXPECT_EQ(plan.view()["ban"]["championIds"], json({238}));
  EXPECT_EQ(plan.forAction(4), PlanRecord::ForAction::planned);
  EXPECT_EQ(plan.forAction(14), PlanRecord::ForAction::none);
}

TEST(PlanRecord, TheViewVersionMovesWithEveryChange) {
  PlanRecord plan;
  const auto before = plan.viewVersion();
  plan.set(PlanKind::pick, {99}, 0, 14, 7);
  const auto set = plan.viewVersion();
  EXPECT_NE(set, before);
  // Adding a reason alone must also move the version.
  plan.update(PlanKind::pick, plan.copy(PlanKind::pick).generation,
              [](PlanRecord::Side& side) { side.reasons.push_back("Locked Lux"); });
  EXPECT_NE(plan.viewVersion(), set);
}

}  // namespace plan_record_cases
