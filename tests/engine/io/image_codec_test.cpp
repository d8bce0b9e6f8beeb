/*
 * Checks image decoding by encoding known pixels in each format and comparing what comes back,
 * then covers refused input, loading through ResourceLoader, and the crop, blit and blend
 * operations. PNG bytes come from the engine's own encoder, WebP and JPEG bytes from library
 * encoders, and animated GIFs from the small writer below. gradient() supplies most of the test
 * pixels. The packaged-image test changes the packaged roots and the resource cache, which are
 * shared state, and resets both at its end.
 */
#include "engine/io/image_codec.h"

#include "engine/io/files.h"
#include "engine/io/resource_loader.h"
#include "engine/io/texture.h"
#include "../temp_dir.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>
#include <webp/encode.h>

#include <cstdlib>

namespace {

using namespace eng;

// Each channel follows x and y in its own way, so swapped axes, swapped channels or a lost alpha
// show up as a mismatch. Pixel (2, 3) is red 32, green 48, blue 1, alpha 249. The casts wrap
// larger values: at x = 16 red is back at 0.
Image gradient(int w, int h) {
    Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.set(x, y,
                    Image::rgba(uint8_t(x * 16), uint8_t(y * 16), uint8_t(x ^ y), uint8_t(255 - x * y)));
    return img;
}

// A GIF of full-canvas frames over a four-colour palette. The LZW data restarts the code
// table every two pixels, so every code stays 3 bits wide: valid GIF without a real
// compressor.
std::string make_gif(int w, int h, const std::vector<std::vector<uint8_t>>& frames,
                     const std::vector<int>& delays_cs, const uint8_t palette[4][3]) {
    std::string g = "GIF89a";
    // GIF stores 16-bit numbers low byte first: 300 is written as 2C 01.
    auto u16 = [&](int v) {
        g += char(v & 0xFF);
        g += char((v >> 8) & 0xFF);
    };
    u16(w);
    u16(h);
    g += char(0x81);  // global colour table of 2^(1+1) entries
    // Background colour index, then pixel aspect ratio; zero in the latter means that none is
    // given.
    g += char(0);
    g += char(0);
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 3; ++c) g += char(palette[i][c]);
    for (size_t f = 0; f < frames.size(); ++f) {
        // Graphic control extension with a 4-byte payload: flags, the delay in hundredths of a
        // second, and a transparent index the flags leave unused. A zero byte closes the block.
        g += "\x21\xF9\x04";
        g += char(0x04);  // disposal: leave in place
        u16(delays_cs[f]);
        g += char(0);
        g += char(0);
        // Image descriptor: origin (0, 0), the full canvas size, then a flag byte of 0 for no
        // local palette and no interlacing.
        g += char(0x2C);
        u16(0);
        u16(0);
        u16(w);
        u16(h);
        g += char(0);
        g += char(2);  // LZW minimum code size
        std::string data;
        uint32_t acc = 0;
        int bits = 0;
        // Packs 3-bit codes starting from the lowest bit. Codes 4, 1, 2 give 4 + (1 << 3) + (2 <<
        // 6) = 140, so byte 0x8C goes out and one bit waits for the next code.
        auto code = [&](uint32_t c) {
            acc |= c << bits;
            bits += 3;
            while (bits >= 8) {
                data += char(acc & 0xFF);
                acc >>= 8;
                bits -= 8;
            }
        };
        // With a minimum code size of 2, codes 0 to 3 are colours, 4 clears the table and 5 ends
        // the data. After a clear, the second pixel adds table entry 6; a third would add entry 7
        // and the codes after it would be 4 bits wide, hence a clear after each pair.
        code(4);
        for (size_t i = 0; i < frames[f].size(); ++i) {
            code(frames[f][i]);
            if (i % 2 == 1) code(4);
        }
        code(5);
        // Writes the bits left over at the end, padded with zeros to a full byte.
        if (bits > 0) data += char(acc & 0xFF);
        // GIF data travels in sub-blocks of at most 255 bytes, each led by its length: 600 bytes
        // become 255, 255 and 90. The zero length written after the loop ends the frame's data.
        for (size_t i = 0; i < data.size(); i += 255) {
            size_t n = std::min<size_t>(255, data.size() - i);
            g += char(n);
            g += data.substr(i, n);
        }
        g += char(0);
    }
    // The trailer byte that closes a GIF file.
    g += char(0x3B);
    return g;
}

TEST(ImageCodec, PngRoundTripKeepsEveryPixel) {
    Image img = gradient(13, 7);
    std::string png = encode_png(img);
    EXPECT_EQ(detect_image_format(png), ImageFormat::PNG);
    ImageResult back = decode_image(png);
    ASSERT_TRUE(back.ok()) << back.error;
    EXPECT_EQ(back.image, img);
    // Encoding the decoded image again must give the same bytes, so the encoder's output depends
    // on the pixels alone. An empty image encodes to an empty string.
    EXPECT_EQ(encode_png(back.image), png);
    EXPECT_EQ(encode_png(Image()), "");
}

TEST(ImageCodec, DecodesWebpAndJpegMadeByTheirEncoders) {
    Image img = gradient(9, 5);
    uint8_t* webp = nullptr;
    // The lossless encoder may change the colour of fully transparent pixels. The lowest alpha
    // here is 255 - 8 * 4 = 223, so the exact comparison further down holds. The encoder allocates
    // the buffer, which is copied and then released with WebPFree.
    size_t size = WebPEncodeLosslessRGBA(reinterpret_cast<const uint8_t*>(img.pixels.data()), img.width,
                                         img.height, img.width * 4, &webp);
    ASSERT_GT(size, 0u);
    std::string webp_bytes(reinterpret_cast<char*>(webp), size);
    WebPFree(webp);
    EXPECT_EQ(detect_image_format(webp_bytes), ImageFormat::WEBP);
    ImageResult w = decode_image(webp_bytes);
    ASSERT_TRUE(w.ok()) << w.error;
    EXPECT_EQ(w.image, img);

    // Two flat halves survive JPEG's loss closely enough to tell apart.
    Image halves(16, 16);
    // The edge at x = 8 falls between two 8x8 JPEG blocks, so no block mixes the two colours. The
    // pixels compared later, at x = 2 and x = 13, lie well inside their halves.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            halves.set(x, y, x < 8 ? Image::rgba(220, 30, 30) : Image::rgba(20, 40, 200));
    std::string jpeg;
    // stb takes a plain function pointer, so the lambda captures nothing and gets the string
    // through ctx. It appends because the writer may deliver the file in several pieces.
    auto sink = [](void* ctx, void* data, int n) {
        static_cast<std::string*>(ctx)->append(static_cast<char*>(data), size_t(n));
    };
    ASSERT_TRUE(stbi_write_jpg_to_func(sink, &jpeg, 16, 16, 4, halves.pixels.data(), 95));
    EXPECT_EQ(detect_image_format(jpeg), ImageFormat::JPEG);
    ImageResult j = decode_image(jpeg);
    ASSERT_TRUE(j.ok()) << j.error;
    ASSERT_EQ(j.image.width, 16);
    ASSERT_EQ(j.image.height, 16);
    // Allows each colour channel to be off by up to 15. JPEG carries no alpha, so the decoded
    // pixel must be fully opaque.
    auto near = [](uint32_t a, uint32_t b) {
        return std::abs(Image::red(a) - Image::red(b)) < 16 &&
               std::abs(Image::green(a) - Image::green(b)) < 16 &&
               std::abs(Image::blue(a) - Image::blue(b)) < 16 && Image::alpha(a) == 255;
    };
    EXPECT_TRUE(near(j.image.get(2, 8), halves.get(2, 8))) << std::hex << j.image.get(2, 8);
    EXPECT_TRUE(near(j.image.get(13, 8), halves.get(13, 8))) << std::hex << j.image.get(13, 8);
}

TEST(ImageCodec, AnimatedGifGivesEveryFrameWithItsDelay) {
    const uint8_t palette[4][3] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    const int w = 5, h = 3;
    std::vector<std::vector<uint8_t>> frames(3);
    // Frame f shifts the colours by f, so every pixel changes from one frame to the next and a
    // repeated or misplaced frame cannot pass. The odd count of 15 pixels also ends the data in
    // the middle of a pair.
    for (int f = 0; f < 3; ++f)
        for (int i = 0; i < w * h; ++i) frames[size_t(f)].push_back(uint8_t((i + f) % 4));
    std::string gif = make_gif(w, h, frames, {10, 20, 35}, palette);
    EXPECT_EQ(detect_image_format(gif), ImageFormat::GIF);

    GifResult r = decode_gif_frames(gif);
    ASSERT_TRUE(r.ok()) << r.error;
    ASSERT_EQ(r.frames.size(), 3u);
    // GIF counts delays in hundredths of a second and the result in milliseconds, so 10 becomes
    // 100.
    EXPECT_EQ(r.frames[0].delay_ms, 100);
    EXPECT_EQ(r.frames[1].delay_ms, 200);
    EXPECT_EQ(r.frames[2].delay_ms, 350);
    for (int f = 0; f < 3; ++f)
        for (int i = 0; i < w * h; ++i) {
            const uint8_t* c = palette[(i + f) % 4];
            ASSERT_EQ(r.frames[size_t(f)].image.get(i % w, i / w), Image::rgba(c[0], c[1], c[2]))
                << f << "/" << i;
        }
    // The single-image decoder takes the first frame of an animation.
    ImageResult first = decode_image(gif);
    ASSERT_TRUE(first.ok()) << first.error;
    EXPECT_EQ(first.image, r.frames[0].image);

    // Three frames against a cap of two fail as a whole; the list is not cut short.
    EXPECT_FALSE(decode_gif_frames(gif, DEFAULT_MAX_IMAGE_DIMENSION, 2).ok()) << "frame cap";
}

TEST(ImageCodec, OversizedAndCorruptInputIsRefused) {
    std::string png = encode_png(gradient(64, 8));
    // The limit applies to the longer side too: 64 exceeds 32 although the height of 8 fits. It is
    // inclusive, so a limit of 64 accepts the same file, and the error names the actual size.
    ImageResult big = decode_image(png, 32);
    EXPECT_FALSE(big.ok());
    EXPECT_NE(big.error.find("64x8"), std::string::npos) << big.error;
    EXPECT_TRUE(decode_image(png, 64).ok());

    // A header that claims a huge canvas is refused before anything is allocated for it.
    std::string forged = png;
    // Width and height sit at bytes 16 and 20 of a PNG, after the 8-byte signature and the 8-byte
    // start of the header chunk, high byte first: 0x2710 is 10000. The chunk's checksum is left as
    // it was, and the size is still what the error must name.
    forged[16] = 0, forged[17] = 0, forged[18] = 0x27, forged[19] = 0x10;  // 10000 x 10000
    forged[20] = 0, forged[21] = 0, forged[22] = 0x27, forged[23] = 0x10;
    EXPECT_NE(decode_image(forged).error.find("exceeds"), std::string::npos);

    const std::string bad[] = {"",
                               "hello world",
                               png.substr(0, 40),
                               png.substr(0, png.size() / 2),
                               std::string("\x89PNG\r\n\x1a\n") + std::string(100, '\x7f'),
                               "RIFF\x10\0\0\0WEBPVP8 garbage",
                               "\xFF\xD8\xFF\xE0 not really",
                               "GIF89a\x05"};
    // Both decoders must report an error for every sample, and a failed decode leaves no partly
    // filled image behind.
    for (const auto& b : bad) {
        ImageResult r = decode_image(b);
        EXPECT_FALSE(r.ok()) << b.size();
        EXPECT_TRUE(r.image.empty());
        EXPECT_FALSE(decode_gif_frames(b).ok());
    }
}

TEST(ImageCodec, PackagedImagesLoadAsTexturesWhateverTheirName) {
    test::TempDir t;
    Image img = gradient(4, 3);
    ASSERT_TRUE(fs::make_dirs(t / "Assets"));
    ASSERT_TRUE(fs::write_file_atomic(t / "Assets/icon.png", encode_png(img)));
    ASSERT_TRUE(fs::write_file_atomic(t / "Assets/really_png.jpg", encode_png(img)));  // bytes decide
    ASSERT_TRUE(fs::write_file_atomic(t / "Assets/broken.png", "not an image"));
    // Assets are looked up under the temporary folder from here on. Clearing the cache keeps an
    // earlier load of the same path from answering in its place.
    fs::set_packaged_roots({t.path()});
    ResourceLoader::clear_cache();

    auto tex = ResourceLoader::load_as<Texture2D>("Assets/icon.png");
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex->get_image(), img);
    // The texture keeps the relative path it was asked for, not its location on disk.
    EXPECT_EQ(tex->get_path(), "Assets/icon.png");
    auto other = ResourceLoader::load_as<Texture2D>("Assets/really_png.jpg");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->get_image(), img);
    std::string err;
    EXPECT_FALSE(ResourceLoader::load("Assets/broken.png", &err));
    EXPECT_NE(err.find("Assets/broken.png"), std::string::npos) << err;

    // Roots and cache outlive this test, so a later one would otherwise look in this folder or get
    // these textures.
    ResourceLoader::clear_cache();
    fs::set_packaged_roots({});
}

TEST(ImageOps, CropBlitAndBlendClipToBothImages) {
    Image src = gradient(6, 6);
    Image c = crop_image(src, Rect2i(4, 4, 5, 5));  // clipped to the 2x2 corner
    ASSERT_EQ(c.width, 2);
    ASSERT_EQ(c.height, 2);
    EXPECT_EQ(c.get(1, 1), src.get(5, 5));
    // A rectangle wholly outside the image gives an empty result. One starting at -2 with size 4
    // covers -2 to 1 and keeps only 0 and 1; the origin is not moved to 0 with the full size kept.
    EXPECT_TRUE(crop_image(src, Rect2i(10, 0, 2, 2)).empty());
    EXPECT_EQ(crop_image(src, Rect2i(-2, -2, 4, 4)), crop_image(src, Rect2i(0, 0, 2, 2)));

    const uint32_t bg = Image::rgba(0, 0, 255, 255);
    Image dst(4, 4, bg);
    // Source pixel (x, y) lands on (x - 1, y + 2), so (1, 0) goes to (0, 2) and (4, 1) to (3, 3).
    // Rows above 2 keep the background.
    blit_rect(dst, src, Rect2i(0, 0, 6, 6), Vector2i(-1, 2));  // partly off the left and bottom
    EXPECT_EQ(dst.get(0, 2), src.get(1, 0));
    EXPECT_EQ(dst.get(3, 3), src.get(4, 1));
    EXPECT_EQ(dst.get(0, 1), bg);

    struct BlendCase {
        uint32_t dst, src, out;
    };
    // Opaque source replaces, and fully transparent source changes nothing. Alpha 128 over opaque
    // blue gives red 255 * 128 / 255 = 128 and blue 255 * 127 / 255 = 127, still opaque. Over a
    // fully transparent target the source colour comes through undarkened with its own alpha.
    const BlendCase cases[] = {
        {bg, Image::rgba(255, 0, 0, 255), Image::rgba(255, 0, 0, 255)},
        {bg, Image::rgba(255, 0, 0, 0), bg},
        {bg, Image::rgba(255, 0, 0, 128), Image::rgba(128, 0, 127, 255)},
        {Image::rgba(0, 0, 0, 0), Image::rgba(10, 20, 30, 100), Image::rgba(10, 20, 30, 100)},
    };
    for (const auto& bc : cases) {
        Image d(1, 1, bc.dst);
        blend_rect(d, Image(1, 1, bc.src), Rect2i(0, 0, 1, 1), Vector2i(0, 0));
        EXPECT_EQ(d.get(0, 0), bc.out) << std::hex << bc.src;
    }
}

}  // namespace
