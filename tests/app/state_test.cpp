/*
 * Checks the state answer the program gives while a simulated League client is moved through its
 * phases. `sim` takes control requests that set a phase or override an endpoint's answer, and
 * `state()` then returns the program's JSON. The table covers members present and absent by phase;
 * the single tests cover the ready check, the queue time, the champion select summary, a client
 * that is not found and the update notice. Two tests also count the client requests, so an added
 * call fails them.
 */
#include <cstdio>
#include <string>

#include "match_flow_fixture.h"
#include "support/version.h"

namespace {
using json = nlohmann::json;

struct PhaseCase {
  const char* name;
  std::vector<std::pair<std::string, json>> arrange;  // control requests, POST
  json expected;                                      // members that must match
  std::vector<std::string> absent;
};
// googletest finds this by argument-dependent lookup and prints a failing case by its name instead
// of dumping the struct's bytes.
void PrintTo(const PhaseCase& c, std::ostream* out) { *out << c.name; }

// Adds only the parameter interface: MatchFlow is already a test fixture, and TestWithParam would
// bring in testing::Test a second time.
class StateOverHttp : public MatchFlow, public testing::WithParamInterface<PhaseCase> {};

TEST_P(StateOverHttp, FollowsThePhase) {
  for (const auto& [path, body] : GetParam().arrange) sim->control("POST", path, body);
  json answer = state();
  // `answer[key]` on a mutable json inserts null for a missing key. A lacking member thus fails as
  // a plain mismatch, but a key listed in both `expected` and `absent` would then be found by the
  // second loop.
  for (const auto& [key, value] : GetParam().expected.items()) EXPECT_EQ(answer[key], value) << key;
  for (const auto& key : GetParam().absent) EXPECT_FALSE(answer.contains(key)) << key;
  EXPECT_EQ(answer["version"], appVersion);
  EXPECT_EQ(answer["spells"].size(), 10u);
}

const json noPhaseString = {{"method", "GET"}, {"path", "/lol-gameflow/v1/gameflow-phase"}, {"status", 404},
                            {"body", {{"errorCode", "RPC_ERROR"}, {"httpStatus", 404}}}, {"times", 1}};
const json noReadyCheck = {{"method", "GET"}, {"path", "/lol-matchmaking/v1/ready-check"}, {"status", 404},
                           {"body", {{"message", "Not attached to a matchmaking queue."}}}, {"times", 1}};
// The mode is read from this endpoint; when it fails, the champion select summary is still shown,
// but without `mode`.
const json noGameflowSession = {{"method", "GET"}, {"path", "/lol-gameflow/v1/session"}, {"status", 500}, {"times", 1}};

INSTANTIATE_TEST_SUITE_P(
    Phases, StateOverHttp,
    testing::Values(
        PhaseCase{"Lobby", {{"/sim/phase", {{"phase", "Lobby"}}}}, {{"connected", true}, {"phase", "Lobby"}},
                  {"readyCheck", "champSelect", "queue"}},
        PhaseCase{"PhaseNotAString", {{"/sim/phase", {{"phase", "Lobby"}}}, {"/sim/override", noPhaseString}},
                  {{"connected", true}, {"phase", "None"}}, {"readyCheck", "champSelect", "queue"}},
        PhaseCase{"ReadyCheck", {{"/sim/phase", {{"phase", "ReadyCheck"}}}},
                  {{"connected", true}, {"phase", "ReadyCheck"}}, {"champSelect", "queue"}},
        PhaseCase{"ReadyCheckUnread", {{"/sim/phase", {{"phase", "ReadyCheck"}}}, {"/sim/override", noReadyCheck}},
                  {{"connected", true}, {"phase", "ReadyCheck"}}, {"readyCheck", "champSelect", "queue"}},
        PhaseCase{"ChampSelect", {{"/sim/phase", {{"phase", "ChampSelect"}}}},
                  {{"connected", true}, {"phase", "ChampSelect"}}, {"readyCheck", "queue"}},
        PhaseCase{"ChampSelectWithoutGameflowSession",
                  {{"/sim/phase", {{"phase", "ChampSelect"}}}, {"/sim/override", noGameflowSession}},
                  {{"connected", true}, {"phase", "ChampSelect"}}, {"readyCheck", "queue"}}),
    [](const auto& info) { return info.param.name; });

TEST_F(MatchFlow, ReadyCheckIsCopied) {
  setPhase("ReadyCheck");
  json check = state()["readyCheck"];
  EXPECT_EQ(check["state"], "InProgress");
  EXPECT_EQ(check["response"], "None");
  EXPECT_TRUE(check["timer"].is_number()) << check;
}

// The time in queue, in whole seconds, with the client's estimate: one call
// beside the phase's, and a search the client does not answer leaves the
// rest of the state as it was.
TEST_F(MatchFlow, TheQueueTimeInMatchmaking) {
  setPhase("Matchmaking");
  long before = sim->requests();
  json answer = state();
  EXPECT_EQ(sim->requests() - before, 2);
  ASSERT_TRUE(answer.contains("queue")) << answer;
  EXPECT_TRUE(answer["queue"]["seconds"].is_number_integer());
  // The phase was set just above, so the search can only be moments old; 2 leaves room for a slow
  // run.
  EXPECT_LE(answer["queue"]["seconds"].get<int>(), 2);
  EXPECT_EQ(answer["queue"]["estimate"], 120);

  // Fills in the endpoint, so a case below lists just the answer it wants. The parameter is taken
  // by value and changed in place.
  auto search = [](json override) {
    override["method"] = "GET";
    override["path"] = "/lol-matchmaking/v1/search";
    return override;
  };
  struct Case {
    const char* name;
    json override;
    json queue;  // null: no member
  };
  const std::vector<Case> cases = {
      {"fractions are cut", search({{"body", {{"searchState", "Searching"}, {"timeInQueue", 65.9}, {"estimatedQueueTime", 119.5}}}}),
       {{"seconds", 65}, {"estimate", 119}}},
      {"no estimate", search({{"body", {{"searchState", "Searching"}, {"timeInQueue", 3.0}, {"estimatedQueueTime", 0.0}}}}),
       {{"seconds", 3}, {"estimate", nullptr}}},
      {"no time", search({{"body", {{"searchState", "Searching"}}}}), nullptr},
      {"an error", search({{"status", 500}, {"body", {{"message", "boom"}}}}), nullptr},
      {"not searching after all", search({{"status", 404}, {"body", {{"message", "Not attached"}}}}), nullptr},
      {"the connection cut", search({{"close", true}}), nullptr},
  };
  for (const auto& c : cases) {
    sim->control("POST", "/sim/override/clear");
    sim->override(c.override);
    json shown = state();
    EXPECT_EQ(shown["connected"], true) << c.name;
    EXPECT_EQ(shown["phase"], "Matchmaking") << c.name;
    // A null `queue` means the whole member is left out, unlike the null `estimate` inside a
    // queue, which is a member the answer must carry.
    if (c.queue.is_null()) {
      EXPECT_FALSE(shown.contains("queue")) << c.name << ": " << shown;
    } else {
      EXPECT_EQ(shown["queue"], c.queue) << c.name;
    }
  }
  // A cut connection makes the program look for the client again: it is
  // found, and the time in queue with it, before the next test.
  sim->control("POST", "/sim/override/clear");
  EXPECT_TRUE(waitFor([&] { return state().contains("queue"); }, std::chrono::seconds(10)));
}

TEST_F(MatchFlow, ChampSelectSummaryWithinFourCalls) {
  setPhase("ChampSelect");
  long before = sim->requests();
  json answer = state();
  // The four are the phase, the champion select session, the pickable champions and the gameflow
  // session.
  EXPECT_EQ(sim->requests() - before, 4);
  json summary = answer["champSelect"];
  EXPECT_EQ(summary["mode"], "Ranked Solo/Duo");
  // The draft opens in planning: the player's ban is coming, not running.
  EXPECT_EQ(summary["action"]["type"], "ban");
  EXPECT_EQ(summary["action"]["isInProgress"], false);
  EXPECT_TRUE(summary["available"].is_array());
  EXPECT_EQ(summary["team"].size(), 5u);

  sim->override(noGameflowSession);
  EXPECT_FALSE(state()["champSelect"].contains("mode"));
  // Moves the draft on from planning to the player's ban, so the same action now reads as running.
  sim->control("POST", "/sim/advance");
  EXPECT_EQ(state()["champSelect"]["action"]["isInProgress"], true);
}

TEST(StateOffline, ClientNotFound) {
  TestApp made(PickwireServer::pin, [](Config& config) { config.mockURL = unreachableURL; });
  PickwireServer server(*made.app);
  auto reply = server.get("/api/state");
  // Not finding the client is a state and not an error, so this request succeeds; accepting a
  // ready check, which needs the client, gets 503 below.
  ASSERT_EQ(reply.status, 200);
  json answer = reply.json();
  EXPECT_EQ(answer["connected"], false);
  EXPECT_EQ(answer["phase"], "Offline");
  EXPECT_FALSE(answer.contains("readyCheck"));
  EXPECT_FALSE(answer.contains("champSelect"));
  EXPECT_EQ(answer["update"], json({{"available", false}, {"version", ""}, {"url", downloadURL}}));
  EXPECT_EQ(server.post("/api/accept", "{}").status, 503);
}

TEST_F(MatchFlow, UpdateNoticeFromTheManifest) {
  // One patch above and one below the version this program was built as.
  unsigned major = 0, minor = 0, patch = 0;
  ASSERT_EQ(std::sscanf(appVersion, "%u.%u.%u", &major, &minor, &patch), 3);
  // `minor` is unsigned, so 0 - 1 would wrap to 4294967295 and the older version would come out as
  // the newer one.
  ASSERT_GT(minor, 0u);
  const std::string prefix = std::to_string(major) + ".";
  // Version 1.4.2, for example, gives 1.4.3 as newer and 1.3.9 as older.
  const std::string newer = prefix + std::to_string(minor) + "." + std::to_string(patch + 1);
  const std::string older = prefix + std::to_string(minor - 1) + ".9";
  sim->control("POST", "/sim/manifest", {{"version", newer}});
  // The pass is run here directly, so the notice is settled before `state()` asks for it.
  app->forLoops().update().updatePass(app->forLoops().web(), app->config().versionURL);
  EXPECT_EQ(state()["update"], json({{"available", true}, {"version", newer}, {"url", downloadURL}}));
  sim->control("POST", "/sim/manifest", {{"version", older}});
  // A later pass replaces the earlier finding: the notice is withdrawn once the manifest names an
  // older version.
  app->forLoops().update().updatePass(app->forLoops().web(), app->config().versionURL);
  EXPECT_EQ(state()["update"]["available"], false);
}

}  // namespace
