#pragma once
// What the console shows: the banner at start and the port failure message.
#include <string>
#include <vector>

// Greedy word wrap; lengths in bytes; a word longer than `width` stands alone.
std::vector<std::string> wrapText(const std::string& text, std::size_t width);

// The banner at start. `browserOpens`: the connect page is opened in the
// PC's browser; otherwise the banner says where to open it.
std::string bannerText(const std::string& lanAddress, const std::string& port, const std::string& pin,
                       bool browserOpens = true);

// The warning when someone has spent the budget of wrong PINs.
std::string guessingText();

// The warning for a PIN that a phone cannot send, or "" for a usable one.
std::string unusablePinText(const std::string& pin, const std::string& dataFolder);

// Everything printed before the program waits for Enter when the port cannot be opened.
std::string portFailureText(const std::string& port);
