#pragma once
// The phone app served at "/": one document with its styles and scripts
// inline, built from web/app/ and embedded in the program, with the product's
// addresses (the CDN, the support mail, the download page) written into its
// product block from product.h, so the page never repeats them.
#include <string_view>

std::string_view appPage();
