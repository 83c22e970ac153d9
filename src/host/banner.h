#pragma once
// What the console shows: the banner at start and the port failure message.
#include <string>
#include <vector>

// Greedy word wrap; lengths in bytes; a word longer than `width` stands alone.
std::vector<std::string> wrapText(const std::string& text, std::size_t width);

std::string bannerText(const std::string& lanAddress, const std::string& port, const std::string& pin);

// Everything printed before the program waits for Enter when the port cannot be opened.
std::string portFailureText(const std::string& port);
