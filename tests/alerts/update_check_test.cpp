/*
 * Checks the version comparison by table, then the update checker against a fake web that serves a
 * manifest at one address. Each checker test runs a pass, which fetches the manifest, and then
 * reads the view, which reports the last good version and whether it is newer than this build. The
 * checker keeps that version between passes, so the order of readings within a test matters.
 */
#include "alerts/update_check.h"

#include <gtest/gtest.h>

#include "common/fake_web.h"
#include "support/product.h"

namespace {
using nlohmann::json;

// The flag says whether a is newer than b, so equal versions expect false.
struct NewerCase {
  const char* a;
  const char* b;
  bool newer;
};
void PrintTo(const NewerCase& c, std::ostream* out) { *out << c.a << " vs " << c.b; }

class VersionNewer : public testing::TestWithParam<NewerCase> {};

TEST_P(VersionNewer, ComparesTheFirstThreeNumbers) {
  EXPECT_EQ(versionNewer(GetParam().a, GetParam().b), GetParam().newer) << GetParam().a << " vs " << GetParam().b;
}

// Parts compare as numbers: 1.10.0 beats 1.9.9, though as text it would sort lower. A fourth part
// is ignored, and an empty middle part acts as zero, so 1..2 beats 1.0.1. A prefix, a suffix or a
// number too large for 64 bits doesn't make a version newer here.
INSTANTIATE_TEST_SUITE_P(Versions, VersionNewer,
                         testing::Values(NewerCase{"1.1.2", "1.1.1", true}, NewerCase{"1.1.1", "1.1.1", false},
                                         NewerCase{"1.0.9", "1.1.1", false}, NewerCase{"1.2", "1.1.1", true},
                                         NewerCase{"1.10.0", "1.9.9", true}, NewerCase{"2", "1.9.9", true},
                                         NewerCase{"1.1.1.5", "1.1.1", false}, NewerCase{"v1.2.0", "1.1.1", false},
                                         NewerCase{"1.1.2-beta", "1.1.1", false}, NewerCase{" 1 . 1 . 2 ", "1.1.1", true},
                                         NewerCase{"+1.1.2", "1.1.1", true}, NewerCase{"1.1.-1", "1.1.0", false},
                                         NewerCase{"", "0.0.0", false}, NewerCase{"1..2", "1.0.1", true},
                                         NewerCase{"99999999999999999999.0.0", "1.0.0", false}));

class UpdateCheck : public testing::Test {
 protected:
  FakeWeb web;
  UpdateChecker checker;
  const std::string url = "http://127.0.0.1:9/version.json";

  // Replaces the manifest, runs one pass and returns the view; the checker isn't reset, so earlier
  // readings carry over.
  json afterReading(json manifest) {
    web.serve(url, std::move(manifest));
    checker.updatePass(web, url);
    return checker.updateView();
  }
};

TEST_F(UpdateCheck, NothingBeforeAGoodReading) {
  checker.updatePass(web, url);  // unreachable
  EXPECT_EQ(checker.updateView(), json({{"available", false}, {"version", ""}, {"url", downloadURL}}));
  // One fetch recorded: the pass did try the address, and didn't retry after failing.
  EXPECT_EQ(web.fetched(), std::vector<std::string>{url});
}

// Versions on either side of this build's own, so the test holds whatever version it is.
TEST_F(UpdateCheck, FollowsTheManifest) {
  EXPECT_EQ(afterReading({{"version", "999.0.0"}, {"notes", "x"}}),
            json({{"available", true}, {"version", "999.0.0"}, {"url", downloadURL}}));
  EXPECT_EQ(afterReading({{"version", appVersion}}),
            json({{"available", false}, {"version", appVersion}, {"url", downloadURL}}));
  // The shown version also goes down when the manifest does; it isn't a maximum of those seen.
  EXPECT_EQ(afterReading({{"version", "0.0.9"}}), json({{"available", false}, {"version", "0.0.9"}, {"url", downloadURL}}));
}

TEST_F(UpdateCheck, BadReadingsKeepTheLastVersion) {
  afterReading({{"version", "1.2.0"}});
  // All the bad manifests go through the same checker, so one that replaced 1.2.0 would fail its
  // own check.
  for (const json& bad : {json{{"version", ""}}, json{{"version", 2}}, json::object(), json::array({"1.3.0"})}) {
    EXPECT_EQ(afterReading(bad)["version"], "1.2.0") << bad.dump();
  }
  // Now the manifest is gone altogether, rather than malformed.
  web.remove(url);
  checker.updatePass(web, url);
  EXPECT_EQ(checker.updateView()["version"], "1.2.0");
}

}  // namespace
