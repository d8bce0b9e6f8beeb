/*
 * Converts byte strings to and from Base64 and zlib form, and computes SHA-256 in hex. The
 * functions are independent and keep no state between calls. The two decoders return a BytesResult
 * and, on input they reject, leave its bytes empty and set an error text, so no partial result is
 * handed out. zlib_compress and sha256_hex signal failure with an empty string instead.
 */
#include "engine/io/codecs.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <memory>

namespace eng {

namespace {
constexpr char B64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int b64_value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}
}  // namespace

std::string base64_encode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // Bytes go through uint8_t first because char may be signed, and a value from 0x80 up
        // would otherwise spread its sign over the higher bits.
        uint32_t n = (uint32_t(uint8_t(bytes[i])) << 16) | (uint32_t(uint8_t(bytes[i + 1])) << 8) |
                     uint8_t(bytes[i + 2]);
        out += B64[(n >> 18) & 63];
        out += B64[(n >> 12) & 63];
        out += B64[(n >> 6) & 63];
        out += B64[n & 63];
    }
    size_t rest = bytes.size() - i;
    if (rest == 1) {
        // One leftover byte fills the 6 bits of the first character and 2 bits of the next: "M"
        // (77) splits into 19 and 16, giving "TQ==".
        uint32_t n = uint32_t(uint8_t(bytes[i])) << 16;
        out += B64[(n >> 18) & 63];
        out += B64[(n >> 12) & 63];
        out += "==";
    } else if (rest == 2) {
        uint32_t n = (uint32_t(uint8_t(bytes[i])) << 16) | (uint32_t(uint8_t(bytes[i + 1])) << 8);
        out += B64[(n >> 18) & 63];
        out += B64[(n >> 12) & 63];
        out += B64[(n >> 6) & 63];
        out += '=';
    }
    return out;
}

BytesResult base64_decode(std::string_view text) {
    BytesResult r;
    if (text.size() % 4 != 0) {
        r.error = "Base64 text of " + std::to_string(text.size()) +
                  " characters is not a multiple of 4 (truncated?)";
        return r;
    }
    r.bytes.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        bool last = i + 4 == text.size();
        int v[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            char c = text[i + size_t(k)];
            // Padding counts only in the last two places of the final group. Anywhere else
            // b64_value rejects '=' like other characters outside the alphabet, and the pad test
            // below rejects data after padding, as in "TQ=A".
            if (c == '=' && last && k >= 2) {
                v[k] = 0;
                ++pad;
                continue;
            }
            if (pad > 0 || (v[k] = b64_value(c)) < 0) {
                r.bytes.clear();
                r.error = "invalid Base64 character at position " + std::to_string(i + size_t(k));
                return r;
            }
        }
        uint32_t n = (uint32_t(v[0]) << 18) | (uint32_t(v[1]) << 12) | (uint32_t(v[2]) << 6) | uint32_t(v[3]);
        r.bytes += char((n >> 16) & 0xFF);
        // Each '=' takes away one output byte: "TQ==" yields one byte, and a group with a single
        // '=' yields two.
        if (pad < 2) r.bytes += char((n >> 8) & 0xFF);
        if (pad < 1) r.bytes += char(n & 0xFF);
    }
    return r;
}

std::string zlib_compress(std::string_view bytes, int level) {
    level = std::clamp(level, -1, 9);
    // compressBound gives an upper limit for the output, so one call suffices; compress2 then
    // lowers cap to the size used.
    uLongf cap = compressBound(uLong(bytes.size()));
    std::string out(cap, '\0');
    int rc = compress2(reinterpret_cast<Bytef*>(out.data()), &cap,
                       reinterpret_cast<const Bytef*>(bytes.data()), uLong(bytes.size()), level);
    if (rc != Z_OK) return "";
    out.resize(cap);
    return out;
}

BytesResult zlib_inflate(std::string_view stream, size_t max_size) {
    BytesResult r;
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) {
        r.error = "zlib: cannot start inflating";
        return r;
    }
    std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&zs, inflateEnd);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
    zs.avail_in = uInt(std::min<size_t>(stream.size(), UINT32_MAX));
    char buf[16384];
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        zs.next_out = reinterpret_cast<Bytef*>(buf);
        zs.avail_out = sizeof buf;
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            r.bytes.clear();
            // Each pass offers an empty output buffer, so a lack of progress here means that the
            // input has run out.
            if (rc == Z_BUF_ERROR)
                r.error = "zlib stream is truncated";
            else
                r.error = std::string("zlib stream is corrupt: ") +
                          (zs.msg ? zs.msg : "error " + std::to_string(rc));
            return r;
        }
        size_t produced = sizeof buf - zs.avail_out;
        // Checked before appending, so r.bytes never grows past max_size however far a small
        // stream would expand; exactly max_size is accepted.
        if (r.bytes.size() + produced > max_size) {
            r.bytes.clear();
            r.error = "zlib stream inflates past the limit of " + std::to_string(max_size) + " bytes";
            return r;
        }
        r.bytes.append(buf, produced);
        if (rc == Z_OK && produced == 0 && zs.avail_in == 0) {
            r.bytes.clear();
            r.error = "zlib stream is truncated";
            return r;
        }
    }
    // A complete stream followed by extra input is an error too, and the data already inflated is
    // discarded.
    if (zs.avail_in != 0) {
        r.bytes.clear();
        r.error = "bytes after the end of the zlib stream";
    }
    return r;
}

std::string sha256_hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1 ||
        EVP_DigestUpdate(ctx.get(), bytes.data(), bytes.size()) != 1 ||
        EVP_DigestFinal_ex(ctx.get(), digest, &len) != 1)
        return "";
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < len; ++i) {
        // High half first: byte 0x4D becomes "4d", and the 32-byte digest becomes 64 characters.
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

}  // namespace eng
