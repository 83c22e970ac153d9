/*
 * Looks up an alert's fixed words and limits automatic alerts with a token bucket.
 */
#include "alerts/alert_table.h"

#include <algorithm>

const AlertWords& wordsOf(Alert alert) {
  for (const auto& words : alertTable) {
    if (words.alert == alert) return words;
  }
  return alertTable[0];  // unreachable: every Alert has its row
}

AlertRate::AlertRate(Clock clock) : clock_(std::move(clock)), last_(clock_()) {}

bool AlertRate::take() {
  const auto now = clock_();
  const std::chrono::duration<double> passed = now - last_;
  last_ = now;
  // Fractions are kept, so refused calls lose no time: 3 s adds 3 / 6 = 0.5 of a token.
  tokens_ = std::min<double>(burst, tokens_ + passed / every);
  if (tokens_ < 1) return false;
  tokens_ -= 1;
  return true;
}
