// A process killed at random moments while it saves, a thousand times over
// for each of the program's two files: afterwards the file always holds
// either the last content whose save had finished or the one being saved,
// whole, never empty or half written.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>

#include "alerts/settings.h"
#include "common/child_process.h"
#include "platform/platform.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kills = 1000;

// Saves the child has finished, in memory the parent shares.
class SaveCount {
 public:
  SaveCount()
      : memory_(mmap(nullptr, sizeof(std::atomic<long>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0)) {
    if (memory_ == MAP_FAILED) throw std::runtime_error("mmap failed");
    count_ = new (memory_) std::atomic<long>(0);
  }
  ~SaveCount() { munmap(memory_, sizeof(std::atomic<long>)); }
  void reset() { count_->store(0); }
  void finished(long saves) { count_->store(saves, std::memory_order_release); }
  long finished() const { return count_->load(std::memory_order_acquire); }

 private:
  void* memory_;
  std::atomic<long>* count_;
};

// How long one save takes here, so the kills land inside saves rather than after them.
std::chrono::microseconds timeOneSave(const std::function<void()>& save) {
  auto start = Clock::now();
  for (int i = 0; i < 20; ++i) save();
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start) / 20;
}

// Round after round, a child saves `content(round, n)` for n = 0, 1, 2, ...
// and is killed with SIGKILL at a random moment within about three saves
// after its first. Then the file must hold the content of the last save that
// had finished, or of the one under way.
void killWhileSaving(const std::string& path, std::chrono::microseconds saveTime,
                     const std::function<void(int round, long n)>& save,
                     const std::function<std::string(int round, long n)>& content,
                     const std::function<void(const std::string&)>& checkFormat) {
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<long> delayMicros(0, 3 * saveTime.count() + 50);
  SaveCount count;
  int foundNew = 0;
  for (int round = 0; round < kills && !testing::Test::HasFailure(); ++round) {
    count.reset();
    // The child says on a pipe when its first save is done, so the parent
    // sleeps till then rather than polling, and leaves the processors to it.
    int firstSave[2];
    ASSERT_EQ(pipe(firstSave), 0);
    pid_t child = fork();
    if (child == 0) {
      close(firstSave[0]);
      for (long n = 0;; ++n) {
        save(round, n);
        count.finished(n + 1);
        if (n == 0) {
          [[maybe_unused]] auto told = write(firstSave[1], "s", 1);
          close(firstSave[1]);
        }
      }
    }
    close(firstSave[1]);
    ASSERT_GT(child, 0);
    // A first save can wait long on a disk that a build beside it keeps busy;
    // what is judged is the file after the kill, not the speed.
    pollfd told{firstSave[0], POLLIN, 0};
    while (poll(&told, 1, 30000) < 0 && errno == EINTR) {
    }
    close(firstSave[0]);
    std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(random)));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    long finished = count.finished();
    ASSERT_GT(finished, 0) << "round " << round << ": the child never saved";

    auto file = platform::readFile(path);
    ASSERT_TRUE(file.has_value()) << "round " << round;
    ASSERT_FALSE(file->empty()) << "round " << round;
    checkFormat(*file);
    std::string last = content(round, finished - 1), next = content(round, finished);
    ASSERT_TRUE(*file == last || *file == next)
        << "round " << round << " after " << finished << " saves holds:\n" << *file;
    foundNew += *file == next;
  }
  std::cout << kills << " kills: " << kills - foundNew << " left the last finished save in the file, " << foundNew
            << " the one under way, already renamed into place\n";
}

TEST(SaveCrash, SettingsFileIsAlwaysTheOldOrTheNewRecord) {
  TempDir temp;
  auto folder = [&temp] { return temp.path(); };
  auto record = [](int round, long n) {
    settingsT settings;
    settings.NtfyTopic = "pickwire-round-" + std::to_string(round) + "-save-" + std::to_string(n);
    settings.NotifyBan = n % 2 == 0;
    return settings;
  };
  SettingsStore first(folder);
  std::unique_ptr<SettingsStore> store;
  auto saveTime = timeOneSave([&] { first.updateSettings([](settingsT&) {}); });
  killWhileSaving(
      temp.file("settings.json"), saveTime,
      [&](int round, long n) {
        // Each child saves through a store of its own, which first reads the
        // file the last child left, as the program does after a start.
        if (n == 0) store = std::make_unique<SettingsStore>(folder);
        store->updateSettings([&](settingsT& s) { s = record(round, n); });
      },
      [&](int round, long n) { return encodeSettings(record(round, n)); },
      [](const std::string& file) {
        auto document = nlohmann::json::parse(file, nullptr, false);
        ASSERT_TRUE(document.is_object()) << file;
        settingsT read;
        decodeSettings(file, read);
        EXPECT_EQ(encodeSettings(read), file);
      });
}

TEST(SaveCrash, PinFileIsAlwaysTheOldOrTheNewPin) {
  // Six digits of their own for every save of every round.
  auto pin = [](int round, long n) { return std::to_string(1000000 + (round * 997 + n) % 1000000).substr(1); };
  TempDir temp;
  std::string path = temp.file("pin.txt");
  auto saveTime = timeOneSave([&] { platform::replaceFile(path, "000000", 0600); });
  killWhileSaving(
      path, saveTime, [&](int round, long n) { platform::replaceFile(path, pin(round, n), 0600); }, pin,
      [](const std::string& file) {
        EXPECT_EQ(file.size(), 6u) << file;
        EXPECT_EQ(file.find_first_not_of("0123456789"), std::string::npos) << file;
      });
}

}  // namespace
