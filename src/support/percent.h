#pragma once
// Text made safe to stand as one segment of a URL's path.
#include <string>
#include <string_view>

// Every byte but the unreserved ones (letters, digits, "-", ".", "_", "~")
// as "%" and two upper-case hexadecimal digits, so "/", "?", "#", "%" and
// spaces cannot end the segment or change what it means.
std::string percentEncoded(std::string_view text);
