// Texture2D: an image used for drawing. Textures are shared resources; the renderer reads
// their pixels directly. Packaged image files ("png", "jpg", "jpeg", "webp", "gif", "bmp")
// load through ResourceLoader as Texture2D.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/object.h"
#include "engine/io/image.h"

namespace eng {

class Texture2D : public Resource {
    ENG_CLASS(Texture2D, Resource)
public:
    Texture2D() = default;
    explicit Texture2D(Image img) : image_(std::move(img)) {}
    virtual int get_width() const { return image_.width; }
    virtual int get_height() const { return image_.height; }
    Vector2 get_size() const { return Vector2(get_width(), get_height()); }
    // The pixels to draw from (for atlas textures, the whole atlas).
    virtual const Image& get_image() const { return image_; }
    // The part of get_image() this texture shows.
    virtual Rect2i get_region() const { return Rect2i(0, 0, image_.width, image_.height); }
    void set_image(Image img) { image_ = std::move(img); }

    // A new texture holding the image.
    static Ref<Texture2D> create_from_image(Image img) { return std::make_shared<Texture2D>(std::move(img)); }
    // A new texture decoded from image file bytes (PNG, JPEG, WebP, GIF's first frame, BMP; the
    // format is read from the bytes), or null with error naming `name` and the problem.
    static Ref<Texture2D> create_from_file_bytes(std::string_view bytes, const std::string& name,
                                                 std::string* error, int max_dimension = 8192);

private:
    Image image_;
};

}  // namespace eng
