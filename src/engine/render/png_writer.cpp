#include "engine/render/png_writer.h"

#include <stb_image_write.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace eng {

bool write_png_file(const Image& img, const std::string& path, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = "cannot write '" + path + "': " + why;
        return false;
    };
    if (img.empty()) return fail("the picture is empty");
    std::string png;
    auto sink = [](void* ctx, void* data, int size) {
        static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), size_t(size));
    };
    if (!stbi_write_png_to_func(sink, &png, img.width, img.height, 4, img.pixels.data(), img.width * 4))
        return fail("PNG encoding failed");
    std::string tmp = path + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) {
        return fail(std::strerror(errno));
    }
    bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) {
        std::string why = std::strerror(errno);
        std::remove(tmp.c_str());
        return fail(why);
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        std::remove(tmp.c_str());
        return fail(ec.message());
    }
    return true;
}

}  // namespace eng
