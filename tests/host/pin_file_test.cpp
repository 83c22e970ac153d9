/*
 * Runs the data folder lookup and loadPin on real files under a temporary folder, so each result
 * can be compared with the bytes on disk. A test sets the environment and writes its files first,
 * then calls folder(), which reads the environment anew each time. The last test needs no files
 * and draws PINs directly.
 */
#include "host/pin.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "common/child_process.h"
#include "host/config.h"
#include "platform/platform.h"

namespace {

namespace fs = std::filesystem;

// Points APPDATA, HOME and PKW_DATA at a temporary folder for one test.
class DataFolder : public testing::Test {
 protected:
  TempDir temp;
  // Saved while the fixture is constructed, before SetUp overwrites HOME.
  std::string home = platform::envVar("HOME");
  void SetUp() override {
    // An inherited value would win over APPDATA and take the tests out of the temporary folder.
    unsetenv("PKW_DATA");
    setenv("APPDATA", temp.path().c_str(), 1);
    setenv("HOME", (temp.path() + "/home").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("APPDATA");
    unsetenv("PKW_DATA");
    // Later tests in this process run Wine, which keeps its prefix under HOME.
    setenv("HOME", home.c_str(), 1);
  }
  static void write(const std::string& path, const std::string& content) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
  }
  // The data folder as the program finds it, from the environment of the moment.
  static std::string folder() { return loadConfigFromEnvironment().dataFolder(); }
  // The marker keeps a missing file distinct from an empty one in comparisons.
  static std::string read(const std::string& path) { return platform::readFile(path).value_or("<missing>"); }
};

TEST_F(DataFolder, FirstStartMakesASixDigitPinWithoutLineEnd) {
  std::string pin = loadPin(folder());
  std::string file = temp.file("Pickwire/pin.txt");
  EXPECT_EQ(read(file), pin);
  ASSERT_EQ(pin.size(), 6u);
  EXPECT_EQ(pin.find_first_not_of("0123456789"), std::string::npos);
  struct stat info {};
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  // The mask drops the file type bits that st_mode also holds.
  EXPECT_EQ(info.st_mode & 0777, 0600u) << "only the owner may read the PIN";
}

TEST_F(DataFolder, HomeIsTheBaseWithoutAppData) {
  unsetenv("APPDATA");
  EXPECT_EQ(folder(), temp.path() + "/home/Pickwire");
  // Nothing in the fixture makes this directory, so the lookup itself must have created it.
  EXPECT_TRUE(fs::is_directory(temp.path() + "/home/Pickwire"));
}

TEST_F(DataFolder, StoredPinIsTrimmedAndNotRewritten) {
  write(temp.file("Pickwire/pin.txt"), "  4821\n");
  EXPECT_EQ(loadPin(folder()), "4821");
  EXPECT_EQ(read(temp.file("Pickwire/pin.txt")), "  4821\n");
}

TEST_F(DataFolder, BlankPinFileIsReplaced) {
  // Trimming leaves nothing of this content, so it counts as no PIN.
  write(temp.file("Pickwire/pin.txt"), " \n");
  std::string pin = loadPin(folder());
  EXPECT_EQ(pin.size(), 6u);
  EXPECT_EQ(read(temp.file("Pickwire/pin.txt")), pin);
}

// The line end tells the two results apart: the returned PIN is trimmed, the copied file keeps it.
TEST_F(DataFolder, LegacyPinIsCopiedOnceByteForByteAndLeftInPlace) {
  write(temp.file("Benchcall/pin.txt"), "777111\r\n");
  EXPECT_EQ(loadPin(folder()), "777111");
  EXPECT_EQ(read(temp.file("Pickwire/pin.txt")), "777111\r\n");
  EXPECT_EQ(read(temp.file("Benchcall/pin.txt")), "777111\r\n");
}

TEST_F(DataFolder, LegacyPinIsIgnoredWhenTheNewFolderHasOne) {
  write(temp.file("Benchcall/pin.txt"), "111111");
  write(temp.file("Pickwire/pin.txt"), "222222");
  EXPECT_EQ(loadPin(folder()), "222222");
}

TEST_F(DataFolder, ConfiguredFolderIsCreatedAndTheLegacyFolderNotLookedAt) {
  write(temp.file("Benchcall/pin.txt"), "111111");
  std::string configured = temp.file("custom/deeper");
  setenv("PKW_DATA", configured.c_str(), 1);
  EXPECT_EQ(folder(), configured);
  std::string pin = loadPin(folder());
  EXPECT_NE(pin, "111111");
  EXPECT_EQ(read(configured + "/pin.txt"), pin);
  EXPECT_FALSE(fs::exists(temp.file("Pickwire")));
}

// At six digits each, 200 PINs give 1,200 draws, so a digit that never appears points to a wrong
// range, not to chance.
TEST(NewPin, DigitsAreAllUsed) {
  std::set<char> seen;
  for (int i = 0; i < 200; ++i) {
    for (char c : newPin()) seen.insert(c);
  }
  EXPECT_EQ(seen.size(), 10u);
}

}  // namespace
