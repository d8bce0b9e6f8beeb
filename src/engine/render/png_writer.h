// PNG files of pictures (screenshots, golden images).
#pragma once

#include <string>

#include "engine/io/image.h"

namespace eng {

// Writes img as an RGBA PNG at the absolute path, atomically. Returns false with `error`
// naming the path and the system's reason on failure.
bool write_png_file(const Image& img, const std::string& path, std::string* error = nullptr);

}  // namespace eng
