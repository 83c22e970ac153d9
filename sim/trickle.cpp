/*
 * Builds made-up League client events and publishes them at a set rate. The loop rereads its
 * settings on every pass, waits until the next event is due, then publishes either the next value
 * of the flood list or an event derived from a running counter. A generated event starts as a JSON
 * document, is padded if a size was asked for, and ends as encoded text. Apart from the wall-clock
 * times, its content follows from the counter and the size alone. The loot map is cached in
 * unlocked statics, so calls that build events must not overlap.
 */
#include "trickle.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace sim {
namespace {

constexpr std::int64_t usualLargeBytes = 200 * 1024;
constexpr std::uint64_t largeEvery = 24;
// Counts the five small kinds and the loot map. Loot has to stay last, because the usual mix picks
// its small events with n % (kinds - 1), which can then never land on it.
constexpr int kinds = 6;
constexpr int lootKind = 5;

// The same n gives the same id, so a friend keeps one identity across events. For n = 1 the result
// is 7c1f0a2e-0001-4b1d-9e3a-00009e3779b1. The two remainders hold the variable fields to 4 and 12
// hex digits, so the text is 36 characters and fits the buffer.
std::string puuid(std::uint64_t n) {
  char text[40];
  std::snprintf(text, sizeof text, "7c1f0a2e-%04x-4b1d-9e3a-%012llx", static_cast<unsigned>(n % 0xffff),
                static_cast<unsigned long long>(n * 2654435761ull % 0xffffffffffffull));
  return text;
}

// Splits milliseconds into whole seconds and a remainder, in UTC to match the Z: 1700000000123
// becomes 2023-11-14T22:13:20.123Z.
std::string isoTime(std::int64_t ms) {
  std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  char text[80];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, static_cast<int>(ms % 1000));
  return text;
}

// Grows a text member until the document is about `bytes` long.
void padTo(json& data, const char* member, std::int64_t bytes) {
  auto size = static_cast<std::int64_t>(encode(data).size());
  // Padding only grows a document: one already at the target size or above is left as it is.
  if (size >= bytes) return;
  std::string filler(static_cast<std::size_t>(bytes - size), ' ');
  // The phrase is 27 characters with its last space, so the index wraps before the terminating
  // null. Letters and spaces need no JSON escape, so each one adds a single byte.
  for (std::size_t index = 0; index < filler.size(); ++index) filler[index] = "lorem ipsum dolor sit amet "[index % 27];
  data[member] = data[member].get<std::string>() + filler;
}

// n % 97 picks the friend and n % 3 the state. As 97 is no multiple of 3, the same friend comes
// back changed: n = 3 gives Friend3 as dnd and out of game, n = 100 gives Friend3 as chat and in
// queue.
json friendPresence(std::uint64_t n, std::int64_t wallMs) {
  return {{"availability", n % 3 ? "chat" : "dnd"},
          {"gameName", "Friend" + std::to_string(n % 97)},
          {"gameTag", "SIM"},
          {"icon", 4000 + n % 50},
          {"id", puuid(n % 97) + "@sim.pvp.net"},
          {"lastSeenOnlineTimestamp", std::to_string(wallMs)},
          {"lol",
           {{"gameQueueType", n % 3 ? "RANKED_SOLO_5x5" : ""},
            {"gameStatus", n % 3 ? "inQueue" : "outOfGame"},
            {"level", std::to_string(30 + n % 300)},
            {"profileIcon", std::to_string(4000 + n % 50)},
            {"timeStamp", std::to_string(wallMs)}}},
          {"name", "Friend" + std::to_string(n % 97)},
          {"pid", puuid(n % 97) + "@sim.pvp.net"},
          {"product", "league_of_legends"},
          {"puuid", puuid(n % 97)},
          {"statusMessage", ""},
          {"summonerId", 24519215 + n % 97}};
}

// The player's loot: one entry per item, some 300 bytes each.
std::string lootMap(std::int64_t bytes) {
  // Keeps the text of the last size built, so a steady size encodes its map once. The starting -1
  // matches no request, since callers pass sizes above zero.
  static std::int64_t cachedBytes = -1;
  static std::string cached;
  if (bytes == cachedBytes) return cached;
  json map = json::object();
  std::int64_t size = 2;
  for (int item = 0; size < bytes; ++item) {
    std::string id = "CHAMPION_RENTAL_" + std::to_string(item + 1);
    json entry = {{"asset", ""},
                  {"count", 1 + item % 3},
                  {"disenchantLootName", "CURRENCY_champion"},
                  {"disenchantValue", 90 + item % 7 * 30},
                  {"displayCategories", "CHAMPION"},
                  {"expiryTime", -1},
                  {"isNew", false},
                  {"isRental", true},
                  {"itemDesc", "Champion " + std::to_string(item + 1)},
                  {"itemStatus", "OWNED"},
                  {"lootId", id},
                  {"lootName", "CHAMPION_RENTAL"},
                  {"parentItemStatus", "NONE"},
                  {"rarity", "DEFAULT"},
                  {"redeemableStatus", "REDEEMABLE"},
                  {"storeItemId", item + 1},
                  {"type", "CHAMPION_RENTAL"},
                  {"upgradeLootName", "CHAMPION_TOKEN"},
                  {"value", 450 + item % 5 * 1350}};
    // Adds up an estimate instead of encoding the whole map each round: 2 for the braces, then 4
    // per entry for the key's quotes, the colon and the comma. The entry must be measured before
    // the next line moves it away.
    size += static_cast<std::int64_t>(encode(entry).size() + id.size() + 4);
    map[id] = std::move(entry);
  }
  cachedBytes = bytes;
  cached = encode(map);
  return cached;
}

}  // namespace

TrickleEvent trickleEvent(std::uint64_t n, std::int64_t bytes) {
  bool mix = bytes <= 0;
  // In the usual mix n = 23 is a loot map and n = 24 is kind 24 % 5 = 4. With a size set, all six
  // kinds take turns, so n = 5 is already a loot map.
  int kind = mix ? (n % largeEvery == largeEvery - 1 ? lootKind : static_cast<int>(n % (kinds - 1)))
                 : static_cast<int>(n % kinds);
  std::int64_t wallMs = wallClockMs();
  // The @ is percent-encoded here because this goes into a resource path; ids inside the data keep
  // the plain character.
  std::string conversation = puuid(n % 5) + "%40champ-select.sim.pvp.net";
  TrickleEvent event{"", "Update", ""};
  json data;
  const char* padded = nullptr;
  switch (kind) {
    case 0:
      event.uri = "/lol-chat/v1/conversations/" + conversation + "/messages/" + std::to_string(wallMs) + ":" +
                  std::to_string(n);
      event.eventType = "Create";
      data = {{"body", "glhf"},
              {"fromId", puuid(n % 97) + "@sim.pvp.net"},
              {"fromPid", puuid(n % 97) + "@sim.pvp.net"},
              {"fromSummonerId", 24519215 + n % 97},
              {"id", std::to_string(wallMs) + ":" + std::to_string(n)},
              {"isHistorical", false},
              {"timestamp", isoTime(wallMs)},
              {"type", "groupchat"}};
      padded = "body";
      break;
    case 1:
      event.uri = "/lol-hovercard/v1/friend-info/" + puuid(n % 97);
      data = {{"backgroundSkinId", 103000 + n % 20},
              {"gameName", "Friend" + std::to_string(n % 97)},
              {"gameTag", "SIM"},
              {"icon", 4000 + n % 50},
              {"level", 30 + n % 300},
              {"puuid", puuid(n % 97)},
              {"status", n % 3 ? "chat" : "dnd"},
              {"statusMessage", ""}};
      padded = "statusMessage";
      break;
    case 2:
      event.uri = "/riot-messaging-service/v1/message/parties/v1/notifications";
      event.eventType = "Create";
      data = {{"ackRequired", false},
              {"id", puuid(n)},
              {"payload", "{\"version\":" + std::to_string(n) + "}"},
              {"resource", "parties/v1/notifications"},
              {"service", "parties"},
              {"timestamp", wallMs},
              {"version", std::to_string(n)}};
      padded = "payload";
      break;
    case 3:
      event.uri = "/lol-chat/v1/friends/" + puuid(n % 97) + "%40sim.pvp.net";
      data = friendPresence(n, wallMs);
      padded = "statusMessage";
      break;
    case 4:
      event.uri = "/lol-chat/v1/me";
      // A fixed 0 keeps this one identity and state from event to event; only the timestamps move.
      data = friendPresence(0, wallMs);
      data["statusMessage"] = "";
      padded = "statusMessage";
      break;
    default:
      event.uri = "/lol-loot/v1/player-loot-map";
      // The loot map comes already sized and encoded, so this case returns before the padding
      // below.
      event.data = lootMap(mix ? usualLargeBytes : bytes);
      return event;
  }
  if (!mix) padTo(data, padded, bytes);
  event.data = encode(data);
  return event;
}

void runTrickle(SimCore& core) {
  using namespace std::chrono;
  std::uint64_t count = 0;
  auto next = SteadyClock::now();
  while (!core.stopping()) {
    TrickleSettings settings = core.streams.trickle();
    auto now = SteadyClock::now();
    if (settings.perSecond <= 0) {
      // Settings are looked at again soon, so a new rate starts at once.
      core.pause(milliseconds(20));
      // Moves the due time along while the trickle is off, so that no missed events are owed when
      // it is switched on.
      next = SteadyClock::now();
      continue;
    }
    if (now < next) {
      // The cast drops fractions, so 0.4 ms left would become a wait of 0; the added millisecond
      // prevents spinning. The 20 ms cap lets a new rate or a stop be noticed during a long gap.
      core.pause(std::min(duration_cast<milliseconds>(next - now) + milliseconds(1), milliseconds(20)));
      continue;
    }
    // With nobody listening no event is built, but the counter and the schedule still advance.
    if (core.streams.listening()) {
      if (!settings.floodUri.empty()) {
        // The counter cycles through the list: three values go out as 0, 1, 2, 0. The list must
        // not be empty, since its size is the divisor.
        core.streams.publish(settings.floodUri, "Update", settings.floodData[count % settings.floodData.size()]);
      } else {
        TrickleEvent event = trickleEvent(count, settings.bytes);
        core.streams.publish(event.uri, event.eventType, event.data);
      }
    }
    ++count;
    // Steps from the due time, not from now, so small delays do not add up: at 50 a second the
    // step is 20 ms, and an event 5 ms late shortens the next wait.
    next += duration_cast<SteadyClock::duration>(duration<double>(1 / settings.perSecond));
    // After a stall the rate goes on from now rather than catching up in one burst.
    if (next < now - milliseconds(100)) next = now;
  }
}

}  // namespace sim
