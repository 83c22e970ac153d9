#pragma once
// The app icon: a gold ring and dot on a dark blue vertical gradient. The
// phone puts it on its home screen; the Windows program carries it too.
#include <string>

#include "support/png.h"

// The `size` by `size` opaque picture.
RgbaImage drawIcon(int size);

// The picture as PNG bytes.
std::string makeIcon(int size);
