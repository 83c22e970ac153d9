/*
 * Meters new connections per host with token buckets, refilled on demand from the time passed, so
 * no timer is needed.
 */
#include "http/connection_rate.h"

#include <algorithm>

double ConnectionRate::refilled(const Bucket& bucket, Clock::time_point now) const {
  const std::chrono::duration<double> passed = now - bucket.at;
  // With the default limits an empty bucket is full again after 500 / 250 = 2 seconds.
  return std::min(limits_.burst, bucket.tokens + passed.count() * limits_.perSecond);
}

bool ConnectionRate::allow(const std::string& host) {
  const auto now = now_();
  auto found = buckets_.find(host);
  if (found == buckets_.end()) {
    if (buckets_.size() >= limits_.addresses) {
      std::erase_if(buckets_, [&](const auto& entry) { return refilled(entry.second, now) >= limits_.burst; });
      if (buckets_.size() >= limits_.addresses) return true;
    }
    found = buckets_.emplace(host, Bucket{limits_.burst, now}).first;
  }
  Bucket& bucket = found->second;
  bucket.tokens = refilled(bucket, now);
  bucket.at = now;
  // A refusal takes no token, and the fraction left keeps adding up.
  if (bucket.tokens < 1) return false;
  bucket.tokens -= 1;
  return true;
}
