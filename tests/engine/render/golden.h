// Golden-image comparison for drawing tests: a rendered picture must equal, pixel for pixel,
// the PNG committed under tests/fixtures/render/. Run with KESTRIN_UPDATE_GOLDEN=1 to write
// the expected pictures instead (then look at each before committing it).
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/io/image.h"

namespace eng::test {

// Compares img with tests/fixtures/render/<name>.png; on a mismatch the picture is written
// next to the test binary as <name>.actual.png and the first differing pixel is named.
::testing::AssertionResult matches_golden(const Image& img, const std::string& name);
// Reads a PNG file into an image (empty on failure).
Image read_png(const std::string& path);
// Builds a small picture from rows of characters; each character is looked up in legend,
// unknown characters are transparent.
Image image_from_rows(const std::vector<std::string>& rows, const std::map<char, uint32_t>& legend);

}  // namespace eng::test
