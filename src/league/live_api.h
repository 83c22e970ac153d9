#pragma once
// The League client as readers get it while the event stream is live: GETs
// of the resources the live model keeps are answered from memory, the lists
// of champions the player may pick or ban are read once per change of the
// draft, and everything else goes to the client. While the model is not
// live, every call goes to the client, exactly as without a stream.
#include <map>
#include <mutex>
#include <string>

#include "league/api.h"
#include "league/live_model.h"

namespace league {

class LiveApi final : public Api {
 public:
  LiveApi(Api& rest, const LiveModel& model) : rest_(rest), model_(model) {}

  Reply lcu(const std::string& method, const std::string& path,
            const std::optional<nlohmann::json>& body = std::nullopt) override;

 private:
  // The pickable or bannable champions, read again only when the session's
  // completed actions change (the client sends no events of its own for them).
  Reply championList(const std::string& path);

  Api& rest_;
  const LiveModel& model_;
  std::mutex listsMu_;
  struct CachedList {
    std::string draft;  // the draft the list was read for
    Reply reply;
  };
  std::map<std::string, CachedList> lists_;
};

// What of a session decides which champions are still free: its game and
// every completed action with its champion.
std::string draftKey(const nlohmann::json& session);

}  // namespace league
