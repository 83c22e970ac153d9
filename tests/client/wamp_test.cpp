/*
 * Checks the text frames of the event stream on fixed strings, without a socket. Two ways of
 * reading an event are covered: uriFromTail looks only at the end of a frame and gives nullopt
 * when that end is not in the plain form, and parseEvent decodes the whole frame.
 */
#include "client/wamp.h"

#include <gtest/gtest.h>

namespace {
using client::wamp::parseEvent;
using client::wamp::uriFromTail;

TEST(WampFrames, SubscribeAndUnsubscribeAsTheClientExpects) {
  EXPECT_EQ(client::wamp::subscribe("OnJsonApiEvent"), R"([5,"OnJsonApiEvent"])");
  EXPECT_EQ(client::wamp::unsubscribe("OnJsonApiEvent_lol-champ-select_v1_session"),
            R"([6,"OnJsonApiEvent_lol-champ-select_v1_session"])");
}

struct TailCase {
  const char* name;
  std::string frame;
  std::optional<std::string> uri;
};
// GoogleTest finds this by argument lookup and prints the case's name instead of the bytes of the
// struct.
void PrintTo(const TailCase& c, std::ostream* out) { *out << c.name; }
class UriFromTail : public testing::TestWithParam<TailCase> {};

TEST_P(UriFromTail, ReadsTheLastMemberOnly) { EXPECT_EQ(uriFromTail(GetParam().frame), GetParam().uri); }

// A nullopt does not mean that the frame holds no event: UriNotLast and EscapedPathGoesTheSlowWay
// both contain a uri that only a full parse can give. JustQuotes ends like an event but has
// nothing before its quote, so a backward search must stop at the start of the text.
INSTANTIATE_TEST_SUITE_P(
    Frames, UriFromTail,
    testing::Values(
        TailCase{"Compact", R"([8,"OnJsonApiEvent",{"data":{"a":1},"eventType":"Update","uri":"/lol-x/v1/y"}])",
                 "/lol-x/v1/y"},
        TailCase{"SpacesAndLineEnds", "[8, \"OnJsonApiEvent\", {\"data\": null, \"eventType\": \"Delete\", \"uri\" : "
                                      "\"/lol-matchmaking/v1/ready-check\" }\n]\n",
                 "/lol-matchmaking/v1/ready-check"},
        // What a message over the limit keeps: its end alone.
        TailCase{"TailOfAHugeFrame", R"(xx"}]},"eventType":"Update","uri":"/lol-loot/v1/player-loot-map"}])",
                 "/lol-loot/v1/player-loot-map"},
        TailCase{"EscapedPathGoesTheSlowWay", R"([8,"T",{"data":1,"eventType":"Update","uri":"/a\"b"}])",
                 std::nullopt},
        TailCase{"UriNotLast", R"([8,"T",{"uri":"/lol-x","data":1,"eventType":"Update"}])", std::nullopt},
        TailCase{"AnotherMemberLast", R"([8,"T",{"data":1,"eventType":"Update","url":"/lol-x"}])", std::nullopt},
        TailCase{"Welcome", R"([0,"session-1",1,"server"])", std::nullopt},
        TailCase{"Empty", "", std::nullopt},
        TailCase{"JustQuotes", R"("]})", std::nullopt}));

TEST(WampEvents, AnEventFrameGivesItsUriTypeAndData) {
  auto event = parseEvent(
      R"([8,"OnJsonApiEvent",{"data":{"timer":{"phase":"BAN_PICK"}},"eventType":"Update","uri":"/lol-champ-select/v1/session"}])");
  ASSERT_TRUE(event);
  EXPECT_EQ(event->uri, "/lol-champ-select/v1/session");
  EXPECT_EQ(event->type, "Update");
  EXPECT_EQ(event->data["timer"]["phase"], "BAN_PICK");

  // Null data is still an event; the type tells that the resource is gone.
  auto deleted = parseEvent(R"([8,"OnJsonApiEvent",{"data":null,"eventType":"Delete","uri":"/lol-matchmaking/v1/ready-check"}])");
  ASSERT_TRUE(deleted);
  EXPECT_EQ(deleted->type, "Delete");
  EXPECT_TRUE(deleted->data.is_null());
}

TEST(WampEvents, OtherFramesAndBrokenTextAreNoEvents) {
  // The frame with data and eventType but no uri shows that the uri is required, and {"uri":5}
  // that it must be a string. Broken JSON must give an empty result too, since an exception would
  // fail the test.
  for (const char* frame : {R"([0,"session-1",1,"server"])", R"([3,"call",{}])", R"([8,"T"])",
                            R"([8,"T",{"data":1,"eventType":"Update"}])", R"([8,"T",{"uri":5}])", R"({"uri":"/x"})",
                            "[8,\"T\",{\"uri\":\"/x\"", "", "8"}) {
    EXPECT_FALSE(parseEvent(frame)) << frame;
  }
}

}  // namespace
