#pragma once
// One line per figure for the table that `make bench` prints: the figure's
// name, its value with its unit, the target it is held to (empty when none)
// and whether it met it. scripts/bench.sh collects the lines of every
// benchmark into one table.
#include <cstdio>
#include <optional>
#include <string>

enum class Verdict { none, met, notMet };

inline Verdict verdict(bool met) { return met ? Verdict::met : Verdict::notMet; }

inline void figure(const std::string& name, const std::string& value, const std::string& target = "",
                   Verdict result = Verdict::none) {
  const char* said = result == Verdict::met ? "met" : result == Verdict::notMet ? "NOT MET" : "";
  std::printf("FIGURE|%s|%s|%s|%s\n", name.c_str(), value.c_str(), target.c_str(), said);
  std::fflush(stdout);
}

// A number with a fixed count of decimals and its unit: format(1.234, 2, "ms") is "1.23 ms".
inline std::string format(double value, int decimals, const std::string& unit = "") {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return unit.empty() ? std::string(text) : std::string(text) + " " + unit;
}
