#pragma once

#include <span>

// One size of the window icon: side × side pixels, premultiplied RGBA bytes, made from
// the application icon at build time (tools/generate_icon_sizes.cpp).
struct AppIconPicture {
    int side;
    const unsigned char *pixels;
};

// Smallest first.
std::span<const AppIconPicture> appIconPictures();
