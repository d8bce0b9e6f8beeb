// Decoding and encoding of image files, and pixel operations on Image (crop, blit, blend).
// The format is always taken from the bytes, never from a file name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/io/image.h"

namespace eng {

enum class ImageFormat { UNKNOWN, PNG, JPEG, GIF, WEBP, BMP };

// Format named by the file's leading magic bytes.
ImageFormat detect_image_format(std::string_view bytes);
const char* image_format_name(ImageFormat f);

// Largest width or height accepted from outside input unless the caller says otherwise.
constexpr int DEFAULT_MAX_IMAGE_DIMENSION = 8192;

// Image or the reason there is none; error names the format and what is wrong.
struct ImageResult {
    Image image;
    std::string error;
    bool ok() const { return error.empty(); }
};

// Decodes a PNG, JPEG, GIF (first frame), WebP or BMP file to RGBA8. The dimensions are read
// from the header first and an image wider or taller than max_dimension is refused before any
// pixel is decoded.
ImageResult decode_image(std::string_view bytes, int max_dimension = DEFAULT_MAX_IMAGE_DIMENSION);

struct GifFrame {
    Image image;       // the full composed canvas at this frame
    int delay_ms = 0;  // how long the frame shows, as stored in the file (hundredths × 10)
};
struct GifResult {
    std::vector<GifFrame> frames;
    std::string error;
    bool ok() const { return error.empty(); }
};
// Decodes every frame of a GIF with its delay; a still GIF gives one frame. At most
// max_frames frames are accepted, and the canvas is bounded like decode_image.
GifResult decode_gif_frames(std::string_view bytes, int max_dimension = DEFAULT_MAX_IMAGE_DIMENSION,
                            int max_frames = 1024);

// PNG file of the image (RGBA, 8 bits per channel); "" for an empty image.
std::string encode_png(const Image& image);

// The part of the image inside the rectangle (clipped to the image; may be empty).
Image crop_image(const Image& image, const Rect2i& rect);
// Copies the rectangle src_rect of src onto dst at dst_pos, replacing pixels (alpha included).
// Parts falling outside either image are skipped.
void blit_rect(Image& dst, const Image& src, const Rect2i& src_rect, const Vector2i& dst_pos);
// Like blit_rect but blends src over dst by src's alpha ("over" compositing).
void blend_rect(Image& dst, const Image& src, const Rect2i& src_rect, const Vector2i& dst_pos);
// One pixel of src blended over one of dst by src's alpha.
uint32_t blend_pixel(uint32_t dst, uint32_t src);

}  // namespace eng
