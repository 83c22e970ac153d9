/*
 * Exercises the settings store against real files in a temporary folder, and the encoder and
 * decoder on their own. Most tests put a file in place or leave it absent, let the store load it
 * through a first read or update, then compare the returned record with the bytes on disk. The
 * load happens once per store, so a file has to be written before the first call on the store to
 * have an effect. The table-driven cases cover what a load accepts, replaces or rewrites; the
 * later tests cover updates, hand edits, a folder that can't be written and two threads updating
 * at once.
 */
#include "alerts/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <regex>
#include <thread>

#include "common/child_process.h"
#include "platform/platform.h"

namespace {

// The whole string has to match, so capitals, a shorter tail or trailing text all fail.
bool isFreshTopic(const std::string& topic) { return std::regex_match(topic, std::regex("pickwire-[0-9a-f]{16}")); }

class Settings : public testing::Test {
 protected:
  TempDir temp;
  // Initialized from temp, so it must stay declared after it.
  std::string path = temp.file("settings.json");
  // Construction loads nothing: tests write the file after the fixture exists and the first call
  // still sees it.
  SettingsStore store{[this] { return temp.path(); }};

  // The temporary stream closes at the end of the statement, so the content is on file before the
  // store reads it; binary mode keeps the bytes exact.
  void writeFile(const std::string& content) { std::ofstream(path, std::ios::binary) << content; }
  // The placeholder keeps a missing file distinct from an empty one in comparisons.
  std::string fileContent() { return platform::readFile(path).value_or("<missing>"); }
};

TEST_F(Settings, PathIsInTheDataFolder) { EXPECT_EQ(store.settingsPath(), path); }

TEST_F(Settings, FileFormatIsIndentedInKeyOrderWithoutFinalLineBreak) {
  // The four initializers are topic, match, ban and pick, in that order; the one false value shows
  // that ban isn't mixed up with its neighbours.
  EXPECT_EQ(encodeSettings({"pickwire-0123456789abcdef", true, false, true}),
            "{\n"
            "  \"ntfyTopic\": \"pickwire-0123456789abcdef\",\n"
            "  \"notifyMatch\": true,\n"
            "  \"notifyBan\": false,\n"
            "  \"notifyPick\": true\n"
            "}");
  // A hand-made topic with characters JSON must escape survives a save and a load.
  settingsT odd{"a \"quoted\" \\ topic\n", false, true, false};
  settingsT read;
  decodeSettings(encodeSettings(odd), read);
  EXPECT_EQ(read, odd);
}

TEST_F(Settings, FirstLoadCreatesTheFileForItsOwnerOnly) {
  settingsT settings = store.getSettings();
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  // The mask drops the file type bits that st_mode also carries.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(fileContent(), encodeSettings(settings));
}

TEST_F(Settings, NewTopicsAreRandom) {
  std::string a = newTopic(), b = newTopic();
  EXPECT_TRUE(isFreshTopic(a)) << a;
  // Nine characters of "pickwire-" and sixteen hex digits.
  EXPECT_EQ(a.size(), 25u);
  EXPECT_NE(a, b);
}

// What the first load makes of a file left by an earlier run or edited by hand.
struct FileCase {
  const char* name;
  const char* content;  // null: no file
  bool match, ban, pick;
  const char* topic;  // null: a fresh topic
  bool rewritten;     // the file now holds the loaded record; otherwise it is untouched
};
// GoogleTest finds this by argument-dependent lookup, so it stays in the namespace of FileCase;
// failures then show the case name rather than raw bytes.
void PrintTo(const FileCase& c, std::ostream* out) { *out << c.name; }

class SettingsFile : public Settings, public testing::WithParamInterface<FileCase> {};

TEST_P(SettingsFile, Load) {
  const FileCase& c = GetParam();
  if (c.content) writeFile(c.content);
  settingsT settings = store.getSettings();
  EXPECT_EQ(settings.NotifyMatch, c.match);
  EXPECT_EQ(settings.NotifyBan, c.ban);
  EXPECT_EQ(settings.NotifyPick, c.pick);
  if (c.topic) {
    EXPECT_EQ(settings.NtfyTopic, c.topic);
  } else {
    EXPECT_TRUE(isFreshTopic(settings.NtfyTopic)) << settings.NtfyTopic;
  }
  // A case with null content must set rewritten, because the other branch builds a std::string
  // from that pointer.
  EXPECT_EQ(fileContent(), c.rewritten ? encodeSettings(settings) : std::string(c.content));
  EXPECT_EQ(store.getSettings(), settings) << "loaded once, the same afterwards";
}

// In these cases the file is rewritten exactly when the topic had to be replaced; a switch of the
// wrong type falls back to true without touching the file. InvalidJson lacks its closing brace,
// and its ban switch comes out true: nothing is salvaged from a broken document.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsFile,
    testing::Values(
        FileCase{"NoFile", nullptr, true, true, true, nullptr, true},
        FileCase{"OnlyBanOff", R"({"notifyBan": false})", true, false, true, nullptr, true},
        FileCase{"SwitchAsStringKeepsItsDefault",
                 R"({"ntfyTopic": "my-topic", "notifyMatch": false, "notifyPick": "false"})", false, true, true,
                 "my-topic", false},
        FileCase{"SwitchAsNumberKeepsItsDefault", R"({"ntfyTopic": "t", "notifyBan": 0})", true, true, true, "t",
                 false},
        FileCase{"NullKeepsTheDefault", R"({"ntfyTopic": "t", "notifyMatch": null, "extra": [1]})", true, true, true,
                 "t", false},
        FileCase{"EmptyTopicGetsAFreshOneAndKeepsTheSwitches",
                 R"({"ntfyTopic": "", "notifyMatch": false, "notifyBan": false, "notifyPick": true})", false, false,
                 true, nullptr, true},
        FileCase{"TopicAsNumber", R"({"ntfyTopic": 42, "notifyPick": false})", true, true, false, nullptr, true},
        FileCase{"InvalidJsonIsLikeNoFile", R"({"ntfyTopic": "lost", "notifyBan": false)", true, true, true, nullptr,
                 true},
        FileCase{"EmptyFile", "", true, true, true, nullptr, true},
        FileCase{"NotAnObject", R"(["ntfyTopic", "x"])", true, true, true, nullptr, true},
        FileCase{"KeysInAnotherCase", R"({"NTFYTOPIC": "Mine!", "NotifyBan": false, "notifypick": false})", true,
                 false, false, "Mine!", false},
        FileCase{"LaterSpellingWins", R"({"ntfyTopic": "t", "notifyBan": false, "NotifyBan": true})", true, true,
                 true, "t", false}));

TEST_F(Settings, UpdateSavesTheWholeRecordEvenWithoutAChange) {
  settingsT loaded = store.getSettings();
  // With the file gone, its return can only come from the update, although the edit changes
  // nothing.
  std::remove(path.c_str());
  EXPECT_EQ(store.updateSettings([](settingsT&) {}), loaded);
  EXPECT_EQ(fileContent(), encodeSettings(loaded));

  settingsT changed = store.updateSettings([](settingsT& s) { s.NotifyPick = false; });
  EXPECT_FALSE(changed.NotifyPick);
  EXPECT_EQ(store.getSettings(), changed);
  EXPECT_EQ(fileContent(), encodeSettings(changed));
}

TEST_F(Settings, UpdateLoadsFirst) {
  writeFile(R"({"ntfyTopic": "kept", "notifyMatch": false})");
  settingsT updated = store.updateSettings([](settingsT& s) { s.NotifyBan = false; });
  // Topic and match come from the file, ban from the edit, and pick is the default for a key the
  // file lacks.
  EXPECT_EQ(updated, (settingsT{"kept", false, false, true}));
}

TEST_F(Settings, HandEditsWhileRunningAreNotSeenAndAreOverwrittenByTheNextChange) {
  settingsT loaded = store.getSettings();
  writeFile(R"({"ntfyTopic": "edited", "notifyMatch": false})");
  EXPECT_EQ(store.getSettings(), loaded);
  settingsT after = store.updateSettings([](settingsT& s) { s.NotifyBan = false; });
  EXPECT_EQ(after.NtfyTopic, loaded.NtfyTopic);
  // Still true from the first load; the edited file said false, so a reload before the update
  // would show here.
  EXPECT_TRUE(after.NotifyMatch);
  EXPECT_EQ(fileContent(), encodeSettings(after));
}

TEST_F(Settings, AnUnwritableFolderKeepsTheValuesInMemory) {
  writeFile("not a folder");
  // The path names a regular file, so no settings file can be created beneath it.
  SettingsStore blocked([this] { return path; });  // a file where the folder should be
  settingsT loaded = blocked.getSettings();
  EXPECT_TRUE(isFreshTopic(loaded.NtfyTopic));
  EXPECT_FALSE(blocked.updateSettings([](settingsT& s) { s.NotifyMatch = false; }).NotifyMatch);
  EXPECT_FALSE(blocked.getSettings().NotifyMatch);
  EXPECT_EQ(fileContent(), "not a folder");
}

TEST_F(Settings, ConcurrentUpdatesAreAppliedOneAfterTheOther) {
  // A fixed topic without the letters a or b; a fresh one could hold them as hex digits and upset
  // the counts below.
  writeFile(R"({"ntfyTopic": "t"})");
  // Must be odd: 25 flips turn a switch from its default true to false, while an even number would
  // end where it began and prove nothing.
  constexpr int perThread = 25;
  // Each thread has its own mark and switch, but both append to the same topic, so an update
  // working from a stale copy would drop the other thread's marks.
  auto appendAndFlip = [this](char mark, bool settingsT::*field) {
    for (int i = 0; i < perThread; ++i) {
      store.updateSettings([&](settingsT& s) {
        s.NtfyTopic += mark;
        s.*field = !(s.*field);
      });
    }
  };
  std::thread a(appendAndFlip, 'a', &settingsT::NotifyBan);
  std::thread b(appendAndFlip, 'b', &settingsT::NotifyPick);
  a.join();
  b.join();
  settingsT final = store.getSettings();
  // Every edit saw the one before it: no append and no flip was lost.
  EXPECT_EQ(std::count(final.NtfyTopic.begin(), final.NtfyTopic.end(), 'a'), perThread);
  EXPECT_EQ(std::count(final.NtfyTopic.begin(), final.NtfyTopic.end(), 'b'), perThread);
  EXPECT_FALSE(final.NotifyBan);  // flipped an odd number of times
  EXPECT_FALSE(final.NotifyPick);
  EXPECT_EQ(fileContent(), encodeSettings(final));
}

}  // namespace
