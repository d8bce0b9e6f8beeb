/*
 * Loads stored PNGs, builds small pictures from text and reports how a rendered picture departs
 * from its stored one. matches_golden either overwrites the stored file or loads it with read_png,
 * then tests in order for a missing file, equality, a size mismatch and differing pixels. That
 * order matters, because the pixel loop uses one set of coordinates for both pictures.
 */
#include "golden.h"

#include <stb_image.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/render/png_writer.h"

namespace eng::test {

Image read_png(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::stringstream ss;
    ss << in.rdbuf();
    std::string data = ss.str();
    int w = 0, h = 0, n = 0;
    // The final 4 asks for four channels whatever the file holds, so the copy of w * h * 4 bytes
    // below fits; n only receives the file's own channel count.
    unsigned char* px = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(data.data()), int(data.size()),
                                              &w, &h, &n, 4);
    if (!px) return {};
    Image img(w, h);
    std::memcpy(img.pixels.data(), px, size_t(w) * size_t(h) * 4);
    stbi_image_free(px);
    return img;
}

::testing::AssertionResult matches_golden(const Image& img, const std::string& name) {
    std::string path = std::string(KESTRIN_TEST_FIXTURES) + "/render/" + name + ".png";
    const char* update = std::getenv("KESTRIN_UPDATE_GOLDEN");
    // Only the exact value 1 rewrites the file; 0 or true still compares.
    if (update && std::string(update) == "1") {
        std::string err;
        if (!write_png_file(img, path, &err)) return ::testing::AssertionFailure() << err;
        return ::testing::AssertionSuccess() << "wrote " << path;
    }
    Image expected = read_png(path);
    if (expected.empty()) return ::testing::AssertionFailure() << "missing golden picture " << path;
    if (expected == img) return ::testing::AssertionSuccess();
    std::string actual = name + ".actual.png";
    write_png_file(img, std::filesystem::absolute(actual).string());
    auto fail = ::testing::AssertionFailure();
    fail << name << ": picture differs from " << path << " (actual written to " << actual << ")";
    if (expected.width != img.width || expected.height != img.height) {
        fail << "; size " << img.width << "x" << img.height << " instead of " << expected.width << "x"
             << expected.height;
        return fail;
    }
    // The scan goes row by row from the top, so (fx, fy) is the topmost differing pixel, and the
    // leftmost within that row.
    int diffs = 0, fx = -1, fy = -1;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            if (img.get(x, y) != expected.get(x, y)) {
                if (diffs++ == 0) fx = x, fy = y;
            }
    char buf[128];
    std::snprintf(buf, sizeof buf, "; %d pixels differ, first at (%d, %d): %08x instead of %08x", diffs, fx, fy,
                  img.get(fx, fy), expected.get(fx, fy));
    fail << buf;
    return fail;
}

Image image_from_rows(const std::vector<std::string>& rows, const std::map<char, uint32_t>& legend) {
    int h = int(rows.size());
    int w = 0;
    for (auto& r : rows) w = std::max(w, int(r.size()));
    // Shorter rows keep the initial 0 on their right: "ab" above "a" gives a 2x2 picture with one
    // clear corner.
    Image img(w, h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < int(rows[size_t(y)].size()); ++x) {
            auto it = legend.find(rows[size_t(y)][size_t(x)]);
            if (it != legend.end()) img.set(x, y, it->second);
        }
    return img;
}

}  // namespace eng::test
