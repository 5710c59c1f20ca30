#include "tools/cakebake/PngFile.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <unordered_map>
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

// Colour index of each pixel, top row first, and the palette in order of first appearance; false
// when the image has more than 256 colours.
bool toPalette(const engine::Texture& texture, std::vector<std::uint8_t>& indices, std::vector<engine::Rgba8>& palette) {
    const int w = texture.width(), h = texture.height();
    const std::vector<engine::Rgba8>& pixels = texture.pixels();
    std::unordered_map<std::uint32_t, std::uint8_t> known;
    indices.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    std::uint32_t last = 0;
    std::uint8_t lastIndex = 0;
    for (int row = 0; row < h; ++row) {
        const engine::Rgba8* src = pixels.data() + static_cast<size_t>(h - 1 - row) * static_cast<size_t>(w);
        std::uint8_t* out = indices.data() + static_cast<size_t>(row) * static_cast<size_t>(w);
        for (int x = 0; x < w; ++x) {
            const engine::Rgba8 p = src[x];
            const std::uint32_t key = (std::uint32_t(p.r) << 24) | (std::uint32_t(p.g) << 16) | (std::uint32_t(p.b) << 8) | p.a;
            if (palette.empty() || key != last) {
                auto [it, added] = known.try_emplace(key, static_cast<std::uint8_t>(palette.size()));
                if (added) {
                    if (palette.size() == 256) return false;
                    palette.push_back(p);
                }
                last = key;
                lastIndex = it->second;
            }
            out[x] = lastIndex;
        }
    }
    return true;
}

std::string pack(const std::vector<std::uint8_t>& raw) {
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK) return {};
    return std::string(reinterpret_cast<const char*>(packed.data()), packedSize);
}

std::string file(int w, int h, std::uint8_t bits, std::uint8_t colourType, const std::string& palette,
                 const std::string& alpha, const std::string& packed) {
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    put32(header, static_cast<std::uint32_t>(w));
    put32(header, static_cast<std::uint32_t>(h));
    // bits a channel, the colour type, deflate, adaptive filters, no interlace
    header += std::string{static_cast<char>(bits), static_cast<char>(colourType), '\x00', '\x00', '\x00'};
    chunk(png, "IHDR", header);
    if (!palette.empty()) chunk(png, "PLTE", palette);
    if (!alpha.empty()) chunk(png, "tRNS", alpha);
    chunk(png, "IDAT", packed);
    chunk(png, "IEND", {});
    return png;
}

// Few colours (the designs, flat UI art): a palette image, unfiltered, with as few bits a pixel as
// the colours need, so that the game inflates a fraction of the bytes and has no filter to undo.
std::string palettePng(int w, int h, const std::vector<std::uint8_t>& indices, const std::vector<engine::Rgba8>& colours) {
    const int bits = colours.size() <= 2 ? 1 : colours.size() <= 4 ? 2 : colours.size() <= 16 ? 4 : 8;
    const size_t rowBytes = (static_cast<size_t>(w) * static_cast<size_t>(bits) + 7) / 8;
    std::vector<std::uint8_t> raw((rowBytes + 1) * static_cast<size_t>(h), 0);
    for (int row = 0; row < h; ++row) {
        std::uint8_t* out = raw.data() + static_cast<size_t>(row) * (rowBytes + 1) + 1;  // after the filter byte, 0
        const std::uint8_t* in = indices.data() + static_cast<size_t>(row) * static_cast<size_t>(w);
        for (int x = 0; x < w; ++x) {
            const size_t bit = static_cast<size_t>(x) * static_cast<size_t>(bits);  // the first pixel in the highest bits
            out[bit / 8] = static_cast<std::uint8_t>(out[bit / 8] | (in[x] << (8 - bits - static_cast<int>(bit % 8))));
        }
    }
    std::string palette, alpha;
    size_t lastTranslucent = 0;
    for (size_t i = 0; i < colours.size(); ++i) {
        palette += {static_cast<char>(colours[i].r), static_cast<char>(colours[i].g), static_cast<char>(colours[i].b)};
        alpha += static_cast<char>(colours[i].a);
        if (colours[i].a != 255) lastTranslucent = i + 1;
    }
    alpha.resize(lastTranslucent);
    const std::string packed = pack(raw);
    return packed.empty() ? std::string() : file(w, h, static_cast<std::uint8_t>(bits), 3, palette, alpha, packed);
}

std::string rgbaPng(const engine::Texture& texture) {
    const int w = texture.width(), h = texture.height();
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
    const std::string packed = pack(raw);
    return packed.empty() ? std::string() : file(w, h, 8, 6, {}, {}, packed);
}

}  // namespace

std::string encodePng(const engine::Texture& texture) {
    const int w = texture.width(), h = texture.height();
    if (w <= 0 || h <= 0) return {};
    std::vector<std::uint8_t> indices;
    std::vector<engine::Rgba8> palette;
    if (toPalette(texture, indices, palette)) return palettePng(w, h, indices, palette);
    return rgbaPng(texture);
}

}  // namespace cakebake
