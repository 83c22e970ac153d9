#include "host/pin.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <memory>

#include "common/child_process.h"
#include "platform/platform.h"

namespace {

using namespace std::chrono_literals;

class PinLockOut : public testing::Test {
 protected:
  std::chrono::steady_clock::time_point now = std::chrono::steady_clock::time_point{} + 1000h;
  PinGuard guard{"012345", [this] { return now; }};
  const std::string phone = "192.168.1.30:50000";

  PinCheck attempt(const std::string& pin, const std::string& from = "") {
    return guard.checkPin(from.empty() ? phone : from, pin);
  }
  PinCheck withToken(const std::string& pin, const std::string& token, const std::string& from = "") {
    return guard.checkPin(from.empty() ? phone : from, PinAttempt{pin, token, false});
  }
  // The phone app's sign-in: the right PIN, asking for a token.
  std::string signIn(const std::string& from = "") {
    std::string token = guard.checkPin(from.empty() ? phone : from, PinAttempt{"012345", "", true}).newDeviceToken;
    EXPECT_EQ(token.size(), 32u);
    return token;
  }
};

TEST_F(PinLockOut, RightPinPasses) {
  auto check = attempt("012345");
  EXPECT_TRUE(check.ok);
  EXPECT_FALSE(check.locked);
}

TEST_F(PinLockOut, FourWrongThenRightResetsTheCount) {
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(attempt("000000").ok);
  EXPECT_TRUE(attempt("012345").ok);
  // The count starts over: four more wrong PINs do not lock the client out.
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(attempt("000000").locked);
  EXPECT_TRUE(attempt("012345").ok);
}

TEST_F(PinLockOut, FifthWrongPinLocksFromTheNextRequestForFiveMinutes) {
  for (int i = 0; i < 5; ++i) {
    auto check = attempt("000000");
    EXPECT_FALSE(check.ok);
    EXPECT_FALSE(check.locked) << "attempt " << i + 1 << " is still a plain wrong PIN";
  }
  auto locked = attempt("012345");
  EXPECT_FALSE(locked.ok);
  EXPECT_TRUE(locked.locked);

  now += 299s;
  EXPECT_TRUE(attempt("012345").locked) << "attempts during the lock-out neither count nor extend it";
  now += 1s;
  EXPECT_TRUE(attempt("012345").ok);
}

TEST_F(PinLockOut, AfterALockOutFiveMoreWrongPinsAreNeeded) {
  for (int i = 0; i < 5; ++i) attempt("000000");
  now += 5min;
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(attempt("000000").locked);
  EXPECT_FALSE(attempt("000000").locked);
  EXPECT_TRUE(attempt("000000").locked);
}

TEST_F(PinLockOut, ClientsAreKeyedByHostAlone) {
  for (int i = 0; i < 5; ++i) attempt("000000", "192.168.1.30:" + std::to_string(40000 + i));
  EXPECT_TRUE(attempt("012345", "192.168.1.30:1").locked) << "another port of the same host is the same client";
  EXPECT_TRUE(attempt("012345", "192.168.1.31:1").ok);
  EXPECT_TRUE(attempt("012345", "127.0.0.1:1").ok);
}

TEST_F(PinLockOut, LoopbackClientsFaceTheSameCheck) {
  for (int i = 0; i < 5; ++i) attempt("000000", "[::1]:1");
  EXPECT_TRUE(attempt("012345", "[::1]:2").locked);
}

// Fills the failure table up to its bound, each wrong PIN 6 s after the
// last so the budget across addresses never runs out.
class FullFailTable : public PinLockOut {
 protected:
  void wrongPin(const std::string& from) {
    now += 6s;
    attempt("000000", from);
  }
  static std::string counting(int i) { return "10.1." + std::to_string(i / 250) + "." + std::to_string(i % 250) + ":1"; }
  static std::string lockedOut(int i) { return "10.2.0." + std::to_string(i) + ":1"; }
  void fillWithCounts(int count) {
    for (int i = 0; i < count; ++i) wrongPin(counting(i));
  }
  void lockOut(int i) {
    for (int n = 0; n < PinGuard::strikes; ++n) wrongPin(lockedOut(i));
  }
};

// A count that is still adding up is what keeps its host to five guesses:
// dropping it to make room would hand out new ones.
TEST_F(FullFailTable, ALockOutMakesRoomOldestFirstAndNoCountIsDropped) {
  const int counts = static_cast<int>(PinGuard::maxRecords) - 3;
  fillWithCounts(counts);
  for (int i = 0; i < 3; ++i) lockOut(i);
  ASSERT_EQ(guard.recordCount(), PinGuard::maxRecords);

  wrongPin("10.3.0.1:1");  // a newcomer at the bound
  EXPECT_EQ(guard.recordCount(), PinGuard::maxRecords);
  EXPECT_TRUE(attempt("012345", lockedOut(0)).ok) << "the oldest lock-out made the room";
  EXPECT_TRUE(attempt("012345", lockedOut(1)).locked);
  EXPECT_TRUE(attempt("012345", lockedOut(2)).locked);
  for (int i : {0, counts / 2, counts - 1}) {
    for (int n = 1; n < PinGuard::strikes; ++n) EXPECT_FALSE(attempt("000000", counting(i)).locked);
    EXPECT_TRUE(attempt("000000", counting(i)).locked) << "its first wrong PIN still counted: " << counting(i);
  }

  // Five lock-outs now (two left of the first three, and the three just
  // made); once they are over, the next newcomer clears them all at once.
  ASSERT_EQ(guard.recordCount(), PinGuard::maxRecords);
  now += PinGuard::lockOut;
  wrongPin("10.3.0.2:1");
  EXPECT_EQ(guard.recordCount(), PinGuard::maxRecords - 4);
  for (int n = 1; n < PinGuard::strikes; ++n) EXPECT_FALSE(attempt("000000", counting(1)).locked);
  EXPECT_TRUE(attempt("000000", counting(1)).locked) << "the counts stay";
}

TEST_F(FullFailTable, FullOfCountsANewHostWithoutATokenIsRefusedUncompared) {
  std::string token = signIn("192.168.1.40:1");
  fillWithCounts(static_cast<int>(PinGuard::maxRecords));
  ASSERT_EQ(guard.recordCount(), PinGuard::maxRecords);
  now += 6s;
  const auto compared = guard.comparedCount();
  EXPECT_TRUE(attempt("012345", "10.4.0.1:1").locked) << "its guess would count against nothing";
  EXPECT_EQ(guard.comparedCount(), compared);
  EXPECT_TRUE(withToken("012345", token, "10.4.0.2:1").ok) << "a kept token still gets in";
  EXPECT_EQ(guard.recordCount(), PinGuard::maxRecords) << "no count was dropped";
  EXPECT_TRUE(attempt("012345", counting(7)).ok) << "a host with a record is checked as always";
  EXPECT_TRUE(attempt("012345", "10.4.0.3:1").ok) << "the record it cleared made room";
}

// Wrong PINs from many addresses, each below its own lock-out.
class PinGuessing : public PinLockOut {
 protected:
  static std::string address(int i) { return "10.9." + std::to_string(i / 200) + "." + std::to_string(i % 200) + ":1"; }

  // One wrong PIN from each of `count` fresh addresses, starting at `first`.
  void guessFromFreshAddresses(int first, int count) {
    for (int i = first; i < first + count; ++i) attempt("999999", address(i));
  }
};

TEST_F(PinGuessing, SpentBudgetRefusesHostsWithoutATokenWithoutComparing) {
  std::string token = signIn();  // before the guessing starts
  guessFromFreshAddresses(0, PinGuard::guessBudget);
  auto compared = guard.comparedCount();
  EXPECT_EQ(compared, 1u + PinGuard::guessBudget);

  auto stranger = attempt("012345", "10.8.0.1:1");
  EXPECT_FALSE(stranger.ok) << "even the right PIN waits while the budget is spent";
  EXPECT_TRUE(stranger.locked);
  EXPECT_EQ(denyPin(stranger.locked).status, 429);
  guessFromFreshAddresses(1000, 500);
  EXPECT_EQ(guard.comparedCount(), compared) << "no PIN of an unknown host is compared";

  EXPECT_TRUE(attempt("012345").locked) << "having signed in from an address exempts it from nothing";
  EXPECT_EQ(guard.comparedCount(), compared);
  EXPECT_TRUE(withToken("012345", token).ok) << "the phone's token is served as before";
  EXPECT_TRUE(withToken("012345", token, "192.168.1.31:61000").ok) << "from any address";
  auto typo = withToken("000000", token);
  EXPECT_FALSE(typo.ok);
  EXPECT_FALSE(typo.locked) << "the phone's wrong PIN is compared and counted as always";
}

TEST_F(PinGuessing, BudgetRefillsOneWrongPinEverySixSeconds) {
  guessFromFreshAddresses(0, PinGuard::guessBudget);
  EXPECT_TRUE(attempt("012345", "10.8.0.1:1").locked);
  now += 5999ms;
  EXPECT_TRUE(attempt("012345", "10.8.0.1:1").locked);
  now += 1ms;
  attempt("999999", address(300));  // takes the one wrong PIN given back
  EXPECT_TRUE(attempt("012345", "10.8.0.1:1").locked);

  now += 5min;
  auto before = guard.comparedCount();
  guessFromFreshAddresses(400, 2 * PinGuard::guessBudget);
  EXPECT_EQ(guard.comparedCount() - before, static_cast<std::uint64_t>(PinGuard::guessBudget))
      << "refilling stops at the budget's size";
  now += 6s;
  EXPECT_TRUE(attempt("012345", "10.8.0.1:1").ok) << "a new host signs in once guessing stops";
}

// A token says who the device is, never what the PIN is.
TEST_F(PinGuessing, AWrongPinBesideAKeptTokenCountsAsAWrongPin) {
  std::string token = signIn();
  guessFromFreshAddresses(0, PinGuard::guessBudget);
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(withToken("000000", token).locked);
  EXPECT_TRUE(withToken("012345", token).locked) << "five wrong PINs lock the phone's host out as before";
  now += 5min;
  EXPECT_TRUE(withToken("012345", token).ok);

  // The same wrong PINs from many addresses spend the shared budget too.
  now += PinGuard::guessRefill;
  for (int i = 0; i < PinGuard::guessBudget; ++i) withToken("000000", token, address(500 + i));
  EXPECT_TRUE(attempt("012345", "10.8.0.1:1").locked) << "the budget is spent";
}

TEST_F(PinGuessing, RefusalsWithoutComparingDoNotCountAgainstTheAddress) {
  guessFromFreshAddresses(0, PinGuard::guessBudget);
  for (int i = 0; i < 10; ++i) attempt("999999", "10.8.0.1:1");
  now += 5min;
  EXPECT_TRUE(attempt("012345", "10.8.0.1:1").ok);
}

// Another site's page can make a browser send requests without X-Pin, but
// never with one: such requests are refused without counting for anything.
TEST_F(PinGuessing, AnEmptyPinCountsForNothing) {
  for (int i = 0; i < 10 * PinGuard::guessBudget; ++i) EXPECT_FALSE(attempt("", address(i % 7)).ok);
  EXPECT_EQ(guard.recordCount(), 0u);
  EXPECT_EQ(guard.comparedCount(), 0u);
  EXPECT_TRUE(attempt("012345", address(3)).ok) << "neither the address nor the budget was spent";
}

// Anyone on the phone's network holds addresses of its /64 (2^64 of them):
// a phone that signed in must not open the budget to them.
TEST_F(PinGuessing, SigningInExemptsNeitherTheAddressNorItsSlash64) {
  const std::string phoneV6 = "[2001:db8:1:2::10]:5000";
  std::string token = signIn(phoneV6);
  guessFromFreshAddresses(0, PinGuard::guessBudget);
  const auto compared = guard.comparedCount();
  for (int i = 0; i < 40; ++i) {
    for (int n = 0; n < 5; ++n) {
      EXPECT_TRUE(attempt("999999", "[2001:db8:1:2:aaaa::" + std::to_string(i + 1) + "]:5000").locked);
    }
  }
  EXPECT_TRUE(attempt("012345", phoneV6).locked) << "the address itself, without its token";
  EXPECT_EQ(guard.comparedCount(), compared) << "no guess from the /64 was compared";
  EXPECT_TRUE(withToken("012345", token, "[2001:db8:1:2:bbbb::99]:5000").ok) << "the token, from a new address";

  for (int i = 0; i < 5; ++i) withToken("000000", token, phoneV6);
  EXPECT_TRUE(withToken("012345", token, phoneV6).locked);
  EXPECT_TRUE(withToken("012345", token, "[2001:db8:1:2:bbbb::99]:5000").ok) << "the lock-out stays per address";
}

TEST_F(PinGuessing, ThePlayerIsWarnedOnceEachTimeTheBudgetRunsOut) {
  int warnings = 0;
  guard.onBudgetSpent([&] { ++warnings; });
  guessFromFreshAddresses(0, PinGuard::guessBudget - 1);
  EXPECT_EQ(warnings, 0);
  guessFromFreshAddresses(100, 1);
  EXPECT_EQ(warnings, 1);
  // A slow guesser takes each wrong PIN as it comes back: no new warning.
  for (int i = 0; i < 5; ++i) {
    now += 6s;
    guessFromFreshAddresses(200 + i, 1);
  }
  EXPECT_EQ(warnings, 1);
  now += 10min;
  EXPECT_TRUE(attempt("012345").ok);  // whole again
  guessFromFreshAddresses(300, PinGuard::guessBudget);
  EXPECT_EQ(warnings, 2);
}

// The phone's device token, kept in the data folder, lets its right PIN pass
// a spent budget after a restart of the program and from a new address.
class DeviceTokenFile : public testing::Test {
 protected:
  TempDir temp;
  std::string path = temp.file("devices.txt");
  std::chrono::steady_clock::time_point now = std::chrono::steady_clock::time_point{} + 1000h;

  std::unique_ptr<PinGuard> start(const std::string& pin) {
    return std::make_unique<PinGuard>(pin, [this] { return now; }, DeviceTokens(path));
  }
  static void spendBudget(PinGuard& guard) {
    for (int i = 0; i < PinGuard::guessBudget; ++i) guard.checkPin("10.9.0." + std::to_string(i) + ":1", "999999");
  }
  static PinCheck signIn(PinGuard& guard, const std::string& from, const std::string& pin, const std::string& token) {
    return guard.checkPin(from, PinAttempt{pin, token, true});
  }
};

TEST_F(DeviceTokenFile, ATokenOutlivesARestartAndANewAddress) {
  std::string token = start("012345")->checkPin("192.168.1.30:1", PinAttempt{"012345", "", true}).newDeviceToken;
  ASSERT_EQ(token.size(), 32u);
  std::string stored = platform::readFile(path).value_or("");
  EXPECT_EQ(stored.find(token), std::string::npos) << "only a digest is kept";
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  auto restarted = start("012345");
  spendBudget(*restarted);
  auto back = signIn(*restarted, "192.168.1.99:1", "012345", token);
  EXPECT_TRUE(back.ok);
  EXPECT_TRUE(back.newDeviceToken.empty()) << "a known token is not replaced";
  EXPECT_TRUE(signIn(*restarted, "192.168.1.98:1", "012345", "").locked) << "without it, a new address waits";
  EXPECT_FALSE(signIn(*restarted, "192.168.1.97:1", "999999", token).ok) << "the token never replaces the PIN";
}

TEST_F(DeviceTokenFile, TokensAreVoidOnceThePinChanges) {
  std::string token = signIn(*start("012345"), "192.168.1.30:1", "012345", "").newDeviceToken;
  auto newPin = start("777777");
  spendBudget(*newPin);
  EXPECT_TRUE(signIn(*newPin, "192.168.1.99:1", "777777", token).locked);
}

// Scripts that sign in again and again must not push out the phone, which
// uses its token with every poll.
TEST_F(DeviceTokenFile, TheSixteenLastUsedAreKept) {
  std::vector<std::string> tokens;
  {
    auto guard = start("012345");
    for (int i = 0; i < 16; ++i) tokens.push_back(signIn(*guard, "192.168.1.30:1", "012345", "").newDeviceToken);
    EXPECT_TRUE(guard->checkPin("192.168.1.30:1", PinAttempt{"012345", tokens[0], false}).ok);  // the phone polls
    tokens.push_back(signIn(*guard, "192.168.1.30:1", "012345", "").newDeviceToken);
  }
  auto restarted = start("012345");
  spendBudget(*restarted);
  auto from = [](int i) { return "192.168.2." + std::to_string(i) + ":1"; };
  EXPECT_TRUE(signIn(*restarted, from(1), "012345", tokens[1]).locked) << "the least recently used was dropped";
  for (int i : {0, 2, 15, 16}) EXPECT_TRUE(signIn(*restarted, from(i), "012345", tokens[i]).ok) << i;
}

// Writing the file (a flush to disk) takes its time; it must not hold up
// the PIN checks of every other request meanwhile.
TEST(DeviceTokenWrite, HoldsUpNoOtherPinCheck) {
  std::promise<void> writing, release;
  auto releaseFuture = release.get_future().share();
  int writes = 0;
  DeviceTokens tokens("devices.txt", [&](const std::string&, const std::string&) {
    if (writes++ == 0) {
      writing.set_value();
      releaseFuture.wait();
    }
    return true;
  });
  PinGuard guard("012345", [] { return std::chrono::steady_clock::now(); }, std::move(tokens));
  auto signingIn = std::async(std::launch::async, [&] {
    return guard.checkPin("192.168.1.30:1", PinAttempt{"012345", "", true}).newDeviceToken;
  });
  writing.get_future().wait();
  auto other = std::async(std::launch::async, [&] { return guard.checkPin("192.168.1.31:1", "012345").ok; });
  const bool otherDone = other.wait_for(10s) == std::future_status::ready;
  release.set_value();
  EXPECT_TRUE(otherDone) << "a PIN check waited for the token file";
  EXPECT_TRUE(other.get());
  EXPECT_EQ(signingIn.get().size(), 32u);
}

struct BudgetCase {
  const char* name;
  int spend;                    // wrong PINs taken at the start, all at once
  std::chrono::milliseconds after;
  int left;
};

class GuessBudgetRefill : public testing::TestWithParam<BudgetCase> {};

TEST_P(GuessBudgetRefill, GivesBackOnePerIntervalUpToItsSize) {
  const auto& c = GetParam();
  auto start = std::chrono::steady_clock::time_point{} + 1000h;
  GuessBudget budget(50, 300s);
  for (int i = 0; i < c.spend; ++i) budget.spend(start);
  EXPECT_EQ(budget.left(start + c.after), c.left);
  EXPECT_EQ(budget.available(start + c.after), c.left > 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, GuessBudgetRefill,
                         testing::Values(BudgetCase{"Full", 0, 0ms, 50}, BudgetCase{"Spent", 50, 0ms, 0},
                                         BudgetCase{"AlmostOneBack", 50, 5999ms, 0},
                                         BudgetCase{"OneBack", 50, 6s, 1}, BudgetCase{"TenBack", 50, 61s, 10},
                                         BudgetCase{"CappedAtSize", 10, 1h, 50},
                                         BudgetCase{"Overspent", 80, 0ms, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GuessBudget, PartIntervalsAddUpWithoutDrift) {
  auto t = std::chrono::steady_clock::time_point{} + 1000h;
  GuessBudget budget(50, 300s);
  for (int i = 0; i < 50; ++i) budget.spend(t);
  // Looking every 4 s must not lose the part of an interval already served.
  for (int i = 0; i < 15; ++i) {
    t += 4s;
    budget.available(t);
  }
  EXPECT_EQ(budget.left(t), 10);  // 60 s
}

TEST(SamePin, ComparesLengthAndEveryByte) {
  EXPECT_TRUE(samePin("012345", "012345"));
  EXPECT_FALSE(samePin("12345", "012345"));
  EXPECT_FALSE(samePin("012346", "012345"));
  EXPECT_FALSE(samePin("", "012345"));
  EXPECT_FALSE(samePin(std::string("01234\0", 6), "012345"));
}

TEST(DenyPin, AnswersTheTwoRefusals) {
  auto wrong = denyPin(false);
  EXPECT_EQ(wrong.status, 401);
  EXPECT_EQ(wrong.body, R"({"error":"Wrong PIN"})");
  auto locked = denyPin(true);
  EXPECT_EQ(locked.status, 429);
  EXPECT_EQ(locked.body, R"({"error":"Too many wrong PINs. Wait 5 minutes and try again."})");
}

}  // namespace
