/*
 * Encodes the picture to PNG fully in memory first, so an empty picture or failed encoding never
 * touches the file.
 */
#include "engine/render/png_writer.h"

#include "engine/io/files.h"
#include "engine/io/image_codec.h"

namespace eng {

bool write_png_file(const Image& img, const std::string& path, std::string* error) {
    if (img.empty()) {
        if (error) *error = "cannot write '" + path + "': the picture is empty";
        return false;
    }
    std::string png = encode_png(img);
    // An empty string is the only sign of failure checked here.
    if (png.empty()) {
        if (error) *error = "cannot write '" + path + "': PNG encoding failed";
        return false;
    }
    return fs::write_file_atomic(path, png, error);
}

}  // namespace eng
