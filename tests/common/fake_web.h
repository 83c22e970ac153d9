/*
 * Serves JSON fetches from an in-memory map of URL to document and logs the URLs asked for. One
 * mutex guards both, so a test can change or inspect them while another thread fetches.
 */
#pragma once
// A scripted web: documents per URL, failures as the real fetcher reports them.
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "client/fetch_json.h"

class FakeWeb : public client::WebJson {
 public:
  void serve(const std::string& url, nlohmann::json document) {
    std::lock_guard lock(mu_);
    documents_[url] = std::move(document);
  }
  void remove(const std::string& url) {
    std::lock_guard lock(mu_);
    documents_.erase(url);
  }
  nlohmann::json fetchJSON(const std::string& url, std::size_t /*maxBytes*/) override {
    std::lock_guard lock(mu_);
    // Logged before the lookup, so fetched() lists failed URLs too, and repeats appear again.
    fetched_.push_back(url);
    auto found = documents_.find(url);
    if (found == documents_.end()) throw std::runtime_error("status 404");
    return found->second;
  }
  std::vector<std::string> fetched() const {
    std::lock_guard lock(mu_);
    return fetched_;
  }

 private:
  mutable std::mutex mu_;
  std::map<std::string, nlohmann::json> documents_;
  std::vector<std::string> fetched_;
};
