/*
 * Reads an event stream with libcurl on a background thread and lets a test wait for the states in
 * it. curl hands each chunk to received, which cuts out complete events, stores the decoded states
 * and wakes awaitState. The mutex guards the pending text, the states and the position looked at,
 * while the byte count and stop flag are atomic.
 */
#include "common/state_stream_reader.h"

#include <curl/curl.h>

StateStreamReader::StateStreamReader(const std::string& url, const std::string& pin) {
  thread_ = std::thread([this, url, pin] {
    CURL* curl = curl_easy_init();
    curl_slist* headers = curl_slist_append(nullptr, ("X-Pin: " + pin).c_str());
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // Ignores proxy settings from the environment, so the request goes straight to the program.
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char* data, size_t, size_t size, void* self) {
      static_cast<StateStreamReader*>(self)->received(data, size);
      // Returning any other count would make curl abort the transfer.
      return size;
    });
    // Checked a few times a second, so the destructor ends the stream soon.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION,
                     +[](void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
                       // A nonzero return aborts the transfer, which lets curl_easy_perform return
                       // and the destructor's join finish.
                       return static_cast<StateStreamReader*>(self)->stopping_.load() ? 1 : 0;
                     });
    curl_easy_perform(curl);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
  });
}

StateStreamReader::~StateStreamReader() {
  stopping_ = true;
  thread_.join();
}

void StateStreamReader::received(const char* data, std::size_t size) {
  bytes_ += size;
  {
    std::lock_guard lock(mu_);
    pending_.append(data, size);
    // A blank line ends an event, and chunks may split one anywhere: after "data: 1\n\ndata: 2"
    // the 1 is stored and "data: 2" waits for more bytes.
    for (auto end = pending_.find("\n\n"); end != std::string::npos; end = pending_.find("\n\n")) {
      std::string block = pending_.substr(0, end);
      pending_.erase(0, end + 2);
      // Text that is not valid JSON does not throw on this thread; it is stored as a discarded
      // value and counted by states().
      if (block.starts_with("data: ")) states_.push_back(nlohmann::json::parse(block.substr(6), nullptr, false));
    }
  }
  cv_.notify_all();
}

bool StateStreamReader::awaitState(const std::function<bool(const nlohmann::json&)>& matches,
                                   std::chrono::milliseconds limit) {
  std::unique_lock lock(mu_);
  // The predicate runs with mu_ held, so `matches` must not call states(). looked_ lasts between
  // calls, so a state once passed over or matched is not offered again.
  return cv_.wait_for(lock, limit, [&] {
    for (; looked_ < states_.size(); ++looked_) {
      if (matches(states_[looked_])) {
        ++looked_;
        return true;
      }
    }
    return false;
  });
}

std::size_t StateStreamReader::states() const {
  std::lock_guard lock(mu_);
  return states_.size();
}
