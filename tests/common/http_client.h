#pragma once
// A small HTTP client for tests, on libcurl: one handle per TestHttp, so its
// requests reuse one keep-alive connection.
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

struct TestResponse {
  long status = 0;  // 0 when the exchange failed
  std::string body;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string error;
  nlohmann::json json() const;
};

class TestHttp {
 public:
  TestHttp();
  ~TestHttp();
  TestHttp(const TestHttp&) = delete;
  TestHttp& operator=(const TestHttp&) = delete;

  TestResponse request(const std::string& method, const std::string& url,
                       const std::vector<std::string>& headers = {}, const std::string* body = nullptr,
                       long timeoutMs = 10000);
  TestResponse get(const std::string& url, const std::vector<std::string>& headers = {}) {
    return request("GET", url, headers);
  }
  TestResponse post(const std::string& url, const std::string& body, const std::vector<std::string>& headers = {}) {
    return request("POST", url, headers, &body);
  }
  // Connections this handle opened so far.
  long connectionsOpened() const { return connections_; }

 private:
  void* handle_;
  long connections_ = 0;
};
