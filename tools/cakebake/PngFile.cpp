#include "tools/cakebake/PngFile.h"

#include <zlib.h>

#include <cstdint>
#include <vector>

namespace cakebake {
namespace {

void put32(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

void chunk(std::string& out, const char* type, const std::string& data) {
    put32(out, static_cast<std::uint32_t>(data.size()));
    const std::string typed = std::string(type, 4) + data;
    out += typed;
    put32(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()))));
}

}  // namespace

std::string encodePng(const engine::Texture& texture) {
    const int w = texture.width(), h = texture.height();
    if (w <= 0 || h <= 0) return {};
    // Every row starts with its filter byte; "Sub" (each byte less the one a pixel to its left) turns
    // the flat areas of a design into zeros.
    const size_t stride = static_cast<size_t>(w) * 4;
    std::vector<std::uint8_t> raw((stride + 1) * static_cast<size_t>(h));
    const std::vector<engine::Rgba8>& pixels = texture.pixels();
    for (int row = 0; row < h; ++row) {
        std::uint8_t* out = raw.data() + static_cast<size_t>(row) * (stride + 1);
        out[0] = 1;
        const engine::Rgba8* src = pixels.data() + static_cast<size_t>(h - 1 - row) * static_cast<size_t>(w);
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = out + 1 + static_cast<size_t>(x) * 4;
            p[0] = src[x].r;
            p[1] = src[x].g;
            p[2] = src[x].b;
            p[3] = src[x].a;
        }
        // Right to left, so that each byte still sees its unfiltered left neighbour.
        for (size_t i = stride; i >= 5; --i) out[i] = static_cast<std::uint8_t>(out[i] - out[i - 4]);
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK) return {};

    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    put32(header, static_cast<std::uint32_t>(w));
    put32(header, static_cast<std::uint32_t>(h));
    header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, adaptive filters, no interlace
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", std::string(reinterpret_cast<const char*>(packed.data()), packedSize));
    chunk(png, "IEND", {});
    return png;
}

}  // namespace cakebake
