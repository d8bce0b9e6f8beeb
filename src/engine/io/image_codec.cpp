/*
 * Turns image bytes into RGBA pixels and back, and copies or blends rectangles between images.
 * Decoding goes from signature to header to size limit, and allocates pixels only after those
 * pass; WebP goes to libwebp and the other formats to stb_image. Failures come back as text in the
 * result, with the image or frames left empty. The rectangle operations share one clipped pixel
 * loop and differ only in the function that combines two pixels.
 */
#include "engine/io/image_codec.h"

#include <stb_image.h>
#include <webp/decode.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

#include "engine/io/codecs.h"

namespace eng {

ImageFormat detect_image_format(std::string_view b) {
    // The length test comes first, so input shorter than the signature gives false instead of
    // reading past its end.
    auto starts = [&](const char* magic, size_t n, size_t at = 0) {
        return b.size() >= at + n && std::memcmp(b.data() + at, magic, n) == 0;
    };
    if (starts("\x89PNG\r\n\x1a\n", 8)) return ImageFormat::PNG;
    if (starts("\xFF\xD8\xFF", 3)) return ImageFormat::JPEG;
    if (starts("GIF87a", 6) || starts("GIF89a", 6)) return ImageFormat::GIF;
    // RIFF is a container shared with other formats such as WAV, so the tag at offset 8 decides;
    // bytes 4 to 7 hold a size and are skipped.
    if (starts("RIFF", 4) && starts("WEBP", 4, 8)) return ImageFormat::WEBP;
    if (starts("BM", 2)) return ImageFormat::BMP;
    return ImageFormat::UNKNOWN;
}

const char* image_format_name(ImageFormat f) {
    switch (f) {
        case ImageFormat::PNG:
            return "PNG";
        case ImageFormat::JPEG:
            return "JPEG";
        case ImageFormat::GIF:
            return "GIF";
        case ImageFormat::WEBP:
            return "WebP";
        case ImageFormat::BMP:
            return "BMP";
        default:
            return "unknown";
    }
}

namespace {

std::string size_error(const char* fmt, int w, int h, int max_dimension) {
    return std::string(fmt) + " image of " + std::to_string(w) + "x" + std::to_string(h) +
           " exceeds the limit of " + std::to_string(max_dimension) + " pixels per side";
}

// data must hold w * h * 4 bytes. The product is taken in size_t because 30000 x 30000 x 4 would
// overflow an int.
Image from_rgba(const unsigned char* data, int w, int h) {
    Image img(w, h);
    std::memcpy(img.pixels.data(), data, size_t(w) * size_t(h) * 4);
    return img;
}

// stb_image takes its length as an int, so longer input must be refused before the cast.
bool fits_int(std::string_view bytes) {
    return bytes.size() <= size_t(INT_MAX);
}

}  // namespace

ImageResult decode_image(std::string_view bytes, int max_dimension) {
    ImageResult r;
    ImageFormat fmt = detect_image_format(bytes);
    if (fmt == ImageFormat::UNKNOWN) {
        r.error = "not a known image format (no PNG, JPEG, GIF, WebP or BMP signature)";
        return r;
    }
    if (!fits_int(bytes)) {
        r.error = "image file too large";
        return r;
    }
    const char* name = image_format_name(fmt);
    if (fmt == ImageFormat::WEBP) {
        int w = 0, h = 0;
        auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
        if (!WebPGetInfo(data, bytes.size(), &w, &h)) {
            r.error = "corrupt WebP header";
            return r;
        }
        // This must come before the Image is built, because its allocation grows with the
        // dimensions claimed by the header.
        if (w <= 0 || h <= 0 || w > max_dimension || h > max_dimension) {
            r.error = size_error(name, w, h, max_dimension);
            return r;
        }
        Image img(w, h);
        // A pixel is one 32-bit value, so the buffer size in bytes is the pixel count times 4 and
        // a row takes w * 4 bytes.
        if (!WebPDecodeRGBAInto(data, bytes.size(), reinterpret_cast<uint8_t*>(img.pixels.data()),
                                img.pixels.size() * 4, w * 4)) {
            r.error = "corrupt WebP data";
            return r;
        }
        r.image = std::move(img);
        return r;
    }
    auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    int len = int(bytes.size());
    int w = 0, h = 0, comp = 0;
    if (!stbi_info_from_memory(data, len, &w, &h, &comp)) {
        r.error = std::string("corrupt ") + name +
                  " header: " + (stbi_failure_reason() ? stbi_failure_reason() : "?");
        return r;
    }
    if (w <= 0 || h <= 0 || w > max_dimension || h > max_dimension) {
        r.error = size_error(name, w, h, max_dimension);
        return r;
    }
    // The last argument asks for four channels whatever the file holds, which from_rgba relies on.
    // The buffer belongs to stb_image, so the pointer carries its free function.
    std::unique_ptr<stbi_uc, void (*)(void*)> px(stbi_load_from_memory(data, len, &w, &h, &comp, 4),
                                                 stbi_image_free);
    if (!px) {
        r.error = std::string("corrupt ") + name +
                  " data: " + (stbi_failure_reason() ? stbi_failure_reason() : "?");
        return r;
    }
    r.image = from_rgba(px.get(), w, h);
    return r;
}

GifResult decode_gif_frames(std::string_view bytes, int max_dimension, int max_frames) {
    GifResult r;
    if (detect_image_format(bytes) != ImageFormat::GIF) {
        r.error = "not a GIF file";
        return r;
    }
    if (!fits_int(bytes)) {
        r.error = "GIF file too large";
        return r;
    }
    auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    int len = int(bytes.size());
    int w = 0, h = 0, comp = 0;
    if (!stbi_info_from_memory(data, len, &w, &h, &comp)) {
        r.error = "corrupt GIF header";
        return r;
    }
    if (w <= 0 || h <= 0 || w > max_dimension || h > max_dimension) {
        r.error = size_error("GIF", w, h, max_dimension);
        return r;
    }
    // stb decodes every frame at once; bound the frame count by a cheap scan first so a
    // hostile file cannot make it allocate without limit.
    int descriptors = 0;
    // Counts the two bytes that introduce a graphic control extension, the block that carries a
    // frame's delay. Writing the bound as i + 1 keeps an empty input from wrapping around.
    for (size_t i = 0; i + 1 < bytes.size(); ++i)
        if (bytes[i] == '\x21' && bytes[i + 1] == '\xF9') ++descriptors;
    if (descriptors > max_frames) {
        r.error = "GIF has more than " + std::to_string(max_frames) + " frames";
        return r;
    }
    int* delays = nullptr;
    int frames = 0;
    stbi_uc* px = stbi_load_gif_from_memory(data, len, &delays, &w, &h, &frames, &comp, 4);
    if (!px) {
        r.error = std::string("corrupt GIF data: ") + (stbi_failure_reason() ? stbi_failure_reason() : "?");
        return r;
    }
    // The decoder's own count is checked as well, since the scan counted markers and not frames.
    // Both buffers have to be released on this path too.
    if (frames > max_frames) {
        stbi_image_free(px);
        stbi_image_free(delays);
        r.error = "GIF has more than " + std::to_string(max_frames) + " frames";
        return r;
    }
    // stb_image returns the frames back to back in one buffer: at 16x16 a frame takes 1024 bytes,
    // so frame 3 starts at byte 3072.
    size_t frame_bytes = size_t(w) * size_t(h) * 4;
    for (int f = 0; f < frames; ++f) {
        GifFrame fr;
        fr.image = from_rgba(px + frame_bytes * size_t(f), w, h);
        fr.delay_ms = delays ? delays[f] : 0;
        r.frames.push_back(std::move(fr));
    }
    stbi_image_free(px);
    stbi_image_free(delays);
    return r;
}

// PNG through zlib's deflate: much faster than a hand-rolled compressor on whole sheets,
// and our pictures (flat pixel art) need no row filters to pack well.
std::string encode_png(const Image& image) {
    if (image.empty()) return "";
    // PNG stores integers with the high byte first, so 258 becomes 00 00 01 02 on any platform.
    auto put32 = [](std::string& o, uint32_t v) {
        o += char(v >> 24);
        o += char((v >> 16) & 0xff);
        o += char((v >> 8) & 0xff);
        o += char(v & 0xff);
    };
    auto chunk = [&](std::string& o, const char* type, const std::string& data) {
        // The length counts the data alone, while the checksum below covers the type and the data.
        put32(o, uint32_t(data.size()));
        std::string body = std::string(type, 4) + data;
        o += body;
        put32(o, uint32_t(crc32(0L, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
    };
    std::string raw;
    size_t row = size_t(image.width) * 4;
    // Each row has one filter byte in front, so a 2x2 image gives 2 * (8 + 1) = 18 bytes.
    raw.reserve((row + 1) * size_t(image.height));
    const char* px = reinterpret_cast<const char*>(image.pixels.data());
    for (int y = 0; y < image.height; ++y) {
        raw += '\0';  // no filter
        raw.append(px + row * size_t(y), row);
    }
    std::string idat = zlib_compress(raw, 6);
    // raw is not empty here, so an empty result means that compression failed, and the caller gets
    // "" as for an empty image.
    if (idat.empty()) return "";
    std::string ihdr;
    put32(ihdr, uint32_t(image.width));
    put32(ihdr, uint32_t(image.height));
    ihdr += char(8);  // bits per channel
    ihdr += char(6);  // RGBA
    ihdr += std::string(3, '\0');  // deflate, adaptive filtering, no interlace
    std::string out = "\x89PNG\r\n\x1a\n";
    chunk(out, "IHDR", ihdr);
    chunk(out, "IDAT", idat);
    chunk(out, "IEND", "");
    return out;
}

namespace {
// Clips a copy of src_rect (from src) to dst at dst_pos; false when nothing is left.
bool clip(const Image& dst, const Image& src, Rect2i& s, Vector2i& d) {
    // A start left of the source moves the target by the same amount. With source x -3, width 10
    // and target x 5, the target becomes 8 and the width 7. The position is zeroed last because
    // the two lines before it still need it.
    if (s.position.x < 0) {
        d.x -= s.position.x;
        s.size.x += s.position.x;
        s.position.x = 0;
    }
    if (s.position.y < 0) {
        d.y -= s.position.y;
        s.size.y += s.position.y;
        s.position.y = 0;
    }
    // Runs after the source steps, which may already have moved d to the right. A target x of -2
    // with source x 0 and width 10 gives source x 2 and width 8.
    if (d.x < 0) {
        s.position.x -= d.x;
        s.size.x += d.x;
        d.x = 0;
    }
    if (d.y < 0) {
        s.position.y -= d.y;
        s.size.y += d.y;
        d.y = 0;
    }
    // Sizes can be zero or negative by now; the return value reports that, and callers must not
    // index pixels when it is false.
    s.size.x = std::min({s.size.x, src.width - s.position.x, dst.width - d.x});
    s.size.y = std::min({s.size.y, src.height - s.position.y, dst.height - d.y});
    return s.size.x > 0 && s.size.y > 0;
}

template <class F>
void each_pixel(Image& dst, const Image& src, Rect2i s, Vector2i d, F&& f) {
    // s and d are by-value copies, so clipping them here leaves the caller's rectangle alone.
    // After it, the indexes below stay inside both images.
    if (!clip(dst, src, s, d)) return;
    for (int y = 0; y < s.size.y; ++y) {
        const uint32_t* from =
            &src.pixels[size_t(s.position.y + y) * size_t(src.width) + size_t(s.position.x)];
        uint32_t* to = &dst.pixels[size_t(d.y + y) * size_t(dst.width) + size_t(d.x)];
        for (int x = 0; x < s.size.x; ++x) to[x] = f(to[x], from[x]);
    }
}
}  // namespace

Image crop_image(const Image& image, const Rect2i& rect) {
    Rect2i s = rect;
    Vector2i d(0, 0);
    // Clip against the source only: the output is exactly the overlap.
    if (s.position.x < 0) {
        s.size.x += s.position.x;
        s.position.x = 0;
    }
    if (s.position.y < 0) {
        s.size.y += s.position.y;
        s.position.y = 0;
    }
    // A rectangle at x -3 with width 10 on an image 5 wide has width 7 after the step above and 5
    // here. The output must have this final size before the blit.
    s.size.x = std::min(s.size.x, image.width - s.position.x);
    s.size.y = std::min(s.size.y, image.height - s.position.y);
    if (s.size.x <= 0 || s.size.y <= 0) return Image();
    Image out(s.size.x, s.size.y);
    blit_rect(out, image, s, d);
    return out;
}

void blit_rect(Image& dst, const Image& src, const Rect2i& src_rect, const Vector2i& dst_pos) {
    each_pixel(dst, src, src_rect, dst_pos, [](uint32_t, uint32_t s) { return s; });
}

// Fully opaque and fully clear sources return early, so those pixels pass through without
// rounding.
uint32_t blend_pixel(uint32_t d, uint32_t s) {
    uint32_t sa = Image::alpha(s);
    if (sa == 255) return s;
    if (sa == 0) return d;
    uint32_t da = Image::alpha(d);
    // Straight (non-premultiplied) "over": out_a = sa + da (1 - sa).
    uint32_t oa = sa * 255 + da * (255 - sa);  // scaled by 255
    if (oa == 0) return 0;
    auto ch = [&](uint32_t sc, uint32_t dc) {
        // Each colour is weighted by its share of the output alpha, and adding oa / 2 rounds to
        // nearest. Red 200 at alpha 128 over opaque red 100 gives oa 65025 and num 9766500, so the
        // result is 150. The sum stays below 2^24, well inside 32 bits.
        uint32_t num = sc * sa * 255 + dc * da * (255 - sa);
        return uint8_t((num + oa / 2) / oa);
    };
    return Image::rgba(ch(Image::red(s), Image::red(d)), ch(Image::green(s), Image::green(d)),
                       ch(Image::blue(s), Image::blue(d)), uint8_t((oa + 127) / 255));
}

void blend_rect(Image& dst, const Image& src, const Rect2i& src_rect, const Vector2i& dst_pos) {
    each_pixel(dst, src, src_rect, dst_pos, blend_pixel);
}

}  // namespace eng
