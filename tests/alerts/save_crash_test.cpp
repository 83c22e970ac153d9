// A process killed at random moments while it saves, many times over: the
// file it saves must always be whole, never empty or half written.
#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>

#include "alerts/settings.h"
#include "common/child_process.h"
#include "platform/platform.h"

namespace {

constexpr int rounds = 50;

// Tells the parent that one more save is complete; never blocks the saver.
class SaveSignal {
 public:
  SaveSignal() {
    if (pipe(fds_) != 0) fds_[0] = fds_[1] = -1;
    fcntl(fds_[1], F_SETFL, O_NONBLOCK);
  }
  ~SaveSignal() {
    close(fds_[0]);
    close(fds_[1]);
  }
  void saved() const {
    char byte = 1;
    [[maybe_unused]] auto ignored = write(fds_[1], &byte, 1);
  }
  // Waits until the child has saved at least once since the last call.
  bool waitForSave() const {
    pollfd ready{fds_[0], POLLIN, 0};
    if (poll(&ready, 1, 5000) != 1) return false;
    char bytes[4096];
    return read(fds_[0], bytes, sizeof bytes) > 0;
  }

 private:
  int fds_[2];
};

// How long one save takes here, so the kills land inside saves rather than before the first.
std::chrono::microseconds timeOneSave(const std::function<void()>& save) {
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 5; ++i) save();
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start) / 5;
}

// Runs `saveForever` in a child process, waits for its first save and kills
// it with SIGKILL a random moment later (within about two saves), `rounds`
// times; after each kill `check` judges the file. Each round saves content of
// its own, so the file must differ from round to round.
void killWhileSaving(const std::string& path, std::chrono::microseconds saveTime,
                     const std::function<void(int round, const SaveSignal&)>& saveForever,
                     const std::function<void(const std::string&)>& check) {
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<long> delayMicros(0, 2 * saveTime.count() + 100);
  std::string previous;
  for (int round = 0; round < rounds && !testing::Test::HasFailure(); ++round) {
    SaveSignal signal;
    pid_t child = fork();
    if (child == 0) {
      saveForever(round, signal);
      _exit(0);
    }
    ASSERT_GT(child, 0);
    bool saved = signal.waitForSave();
    std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(random)));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(saved) << "round " << round << ": the child never saved";
    auto content = platform::readFile(path);
    ASSERT_TRUE(content.has_value()) << "round " << round;
    check(*content);
    EXPECT_NE(*content, previous) << "round " << round << " saved nothing new";
    previous = *content;
  }
}

TEST(SaveCrash, SettingsFileIsAlwaysWhole) {
  TempDir temp;
  auto folder = [&temp] { return temp.path(); };
  SettingsStore first(folder);
  auto saveTime = timeOneSave([&] { first.updateSettings([](settingsT&) {}); });
  killWhileSaving(
      temp.file("settings.json"), saveTime,
      [&](int round, const SaveSignal& signal) {
        SettingsStore store(folder);
        for (long n = 0;; ++n) {
          store.updateSettings([&](settingsT& s) {
            s.NtfyTopic = "pickwire-round-" + std::to_string(round) + "-save-" + std::to_string(n);
            s.NotifyBan = n % 2 == 0;
          });
          signal.saved();
        }
      },
      [](const std::string& content) {
        ASSERT_FALSE(content.empty());
        auto document = nlohmann::json::parse(content, nullptr, false);
        ASSERT_TRUE(document.is_object()) << content;
        EXPECT_EQ(document.size(), 4u) << content;
        EXPECT_FALSE(document.value("ntfyTopic", "").empty()) << content;
      });
}

TEST(SaveCrash, PinFileIsAlwaysWhole) {
  TempDir temp;
  std::string path = temp.file("pin.txt");
  auto saveTime = timeOneSave([&] { platform::replaceFile(path, "000000", 0600); });
  killWhileSaving(
      path, saveTime,
      [&](int round, const SaveSignal& signal) {
        // Six digits that differ from every other round's.
        for (long n = 0;; ++n) {
          platform::replaceFile(path, std::to_string(1000000 + round * 1000 + n % 1000).substr(1), 0600);
          signal.saved();
        }
      },
      [](const std::string& content) {
        EXPECT_EQ(content.size(), 6u) << content;
        EXPECT_EQ(content.find_first_not_of("0123456789"), std::string::npos) << content;
      });
}

}  // namespace
