/*
 * Checks how loadConfig turns environment variables into a Config: which values fall back to
 * defaults and which pass through untouched. The loadConfig tests hand configFrom a map in place
 * of the real environment, so results do not depend on the machine.
 */
#include "host/config.h"

#include <gtest/gtest.h>

#include <map>

namespace {

Config configFrom(std::map<std::string, std::string> env) {
  // An absent name gives an empty string, so absent and empty look the same to loadConfig. The
  // count check keeps env[name] from inserting a key on lookup.
  return loadConfig([&](const char* name) { return env.count(name) ? env[name] : std::string(); });
}

TEST(Config, DefaultsWhenNothingIsSet) {
  Config config = configFrom({});
  EXPECT_EQ(config.listenPort, "8765");
  EXPECT_EQ(config.mockURL, "");
  EXPECT_EQ(config.ntfyURL, defaultNtfyURL);
  EXPECT_EQ(config.ddragonURL, defaultDdragonURL);
  EXPECT_EQ(config.versionURL, defaultVersionURL);
}

TEST(Config, EmptyValuesCountAsUnset) {
  Config config = configFrom({{"PKW_PORT", ""}, {"PKW_NTFY_URL", ""}, {"PKW_VERSION_URL", ""}});
  EXPECT_EQ(config.listenPort, "8765");
  EXPECT_EQ(config.ntfyURL, defaultNtfyURL);
  EXPECT_EQ(config.versionURL, defaultVersionURL);
}

TEST(Config, BaseAddressesLoseEveryTrailingSlashButTheManifestKeepsItsOwn) {
  Config config = configFrom({{"PKW_NTFY_URL", "http://127.0.0.1:9/ntfy//"},
                              {"PKW_DDRAGON", "http://127.0.0.1:9/dd//"},
                              {"PKW_VERSION_URL", "http://127.0.0.1:9/v/"},
                              {"PKW_PORT", " 80 "},
                              {"PKW_MOCK", "http://127.0.0.1:9"}});
  EXPECT_EQ(config.ntfyURL, "http://127.0.0.1:9/ntfy");
  EXPECT_EQ(config.ddragonURL, "http://127.0.0.1:9/dd");
  // The trailing slash survives here, while the two bases above lose both of theirs.
  EXPECT_EQ(config.versionURL, "http://127.0.0.1:9/v/");
  EXPECT_EQ(config.listenPort, " 80 ");  // used unchanged, not validated
  EXPECT_EQ(config.mockURL, "http://127.0.0.1:9");
}

TEST(Config, OnlySlashesTrimToEmpty) { EXPECT_EQ(withoutTrailingSlashes("///"), ""); }

}  // namespace
