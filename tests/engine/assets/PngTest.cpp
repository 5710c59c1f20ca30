/*
 * Compares the quick PNG decoder, decodePlainPng, with stb_image on files generated in memory. A
 * PngSpec describes an image, makePng fills its rows with repeatable random bytes, and assemble
 * compresses them and wraps them in chunks. The same bytes then go to both decoders, and the
 * pixels must be identical. Where the quick decoder returns false, Texture::decodePng has to give
 * stb's result or its error. The last test damages files at random and allows only an exact decode
 * or a refusal, apart from palette indices that point past the palette.
 */
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/assets/PlainPng.h"
#include "engine/assets/Texture.h"
#include "engine/core/Log.h"

using namespace engine;

namespace {

// PNG stores its integers with the highest byte first, so the bytes are shifted out one by one and
// don't depend on the host's order.
void put32(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

void chunk(std::string& png, const char* type, const std::string& body) {
    put32(png, static_cast<std::uint32_t>(body.size()));
    // The checksum covers the type and the body but not the length, while the length counts the
    // body alone.
    const std::string typed = std::string(type, 4) + body;
    png += typed;
    put32(png, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()))));
}

// The default 29 x 17 is awkward on purpose for packed palettes: 29 one-bit pixels need 4 bytes
// with 3 bits left over, so a decoder that ignores row padding goes wrong. Seventeen rows also let
// each of the five filter types occur at least three times.
struct PngSpec {
    int width = 29, height = 17;
    int colourType = 6;
    int bitDepth = 8;
    int paletteSize = 0, translucent = 0;
    int idatPieces = 1;
    int badFilterRow = -1;    // a row whose filter byte is out of range
    bool truncated = false;   // the deflate stream cut short
    bool unknownCritical = false;
};

// Bytes in one row without its filter byte, rounded up to a whole byte. For 29 pixels, RGBA at 8
// bits gives 116, and a 2-bit palette has 58 bits and gives 8.
size_t rowBytes(const PngSpec& s) {
    const int channels = s.colourType == 6 ? 4 : s.colourType == 2 ? 3 : 1;
    return (static_cast<size_t>(s.width) * static_cast<size_t>(channels * s.bitDepth) + 7) / 8;
}

// The file around the filtered rows `raw`.
std::string assemble(const PngSpec& s, const std::string& raw) {
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    // compress2 replaces packedSize, at first the upper bound, with the real size. The resize
    // after it has to follow, or the zeros left in the buffer would end up in the image data.
    compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
              static_cast<uLong>(raw.size()), 6);
    packed.resize(s.truncated ? packedSize / 2 : packedSize);

    std::string png("\x89PNG\r\n\x1a\n", 8), header;
    put32(header, static_cast<std::uint32_t>(s.width));
    put32(header, static_cast<std::uint32_t>(s.height));
    // Bit depth and colour type, then zeros for the compression method, the filter method and no
    // interlacing. With the two sizes this makes the 13 bytes an IHDR must have.
    header += {static_cast<char>(s.bitDepth), static_cast<char>(s.colourType), 0, 0, 0};
    chunk(png, "IHDR", header);
    // An optional chunk that a decoder has to skip. The explicit 9 keeps the text after the
    // embedded zero byte.
    chunk(png, "tEXt", std::string("Comment\0x", 9));
    if (s.paletteSize) {
        std::string palette, alpha;
        for (int i = 0; i < s.paletteSize; ++i) palette += {static_cast<char>(i * 40), static_cast<char>(255 - i), static_cast<char>(i * 7)};
        // Alpha is given only for the first entries, 0, 60, 120 and so on. PNG treats palette
        // entries beyond the end of tRNS as opaque.
        for (int i = 0; i < s.translucent; ++i) alpha += static_cast<char>(i * 60);
        chunk(png, "PLTE", palette);
        if (!alpha.empty()) chunk(png, "tRNS", alpha);
    }
    // The capital first letter marks a chunk as critical, so a decoder that doesn't know it has to
    // refuse the file.
    if (s.unknownCritical) chunk(png, "ABCD", "x");
    // The + 1 keeps the step above zero and the number of chunks within idatPieces: 100 bytes in 4
    // pieces give steps of 26 and chunks of 26, 26, 26 and 22.
    const size_t piece = packed.size() / static_cast<size_t>(s.idatPieces) + 1;
    for (size_t at = 0; at < packed.size(); at += piece) chunk(png, "IDAT", packed.substr(at, piece));
    chunk(png, "IEND", {});
    return png;
}

// Random filtered rows (any bytes are a valid filtered image), every filter type in turn.
std::string makePng(const PngSpec& s) {
    // The fixed seed gives the same file for the same spec on each run, so a failure can be
    // repeated.
    std::mt19937 rng(7);
    std::string raw;
    // Packed indices fill the whole palette, one index a byte stays inside it.
    const bool byteIndices = s.paletteSize && s.bitDepth == 8;
    for (int y = 0; y < s.height; ++y) {
        // Unfiltered palette rows, so that every index stays inside the palette.
        raw += static_cast<char>(y == s.badFilterRow ? 7 : s.paletteSize ? 0 : y % 5);
        for (size_t i = 0; i < rowBytes(s); ++i)
            raw += static_cast<char>(byteIndices ? rng() % static_cast<unsigned>(s.paletteSize) : rng() & 0xFF);
    }
    return assemble(s, raw);
}

const std::uint8_t* bytes(const std::string& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }

// What stb_image makes of the file, bottom row first as textures hold it.
std::vector<Rgba8> stbPixels(const std::string& png) {
    int w = 0, h = 0, n = 0;
    // The flip setting is global in stb_image and stays set after this call. The 4 in the load
    // asks for RGBA whatever the file holds, so that the result matches Rgba8.
    stbi_set_flip_vertically_on_load(1);
    unsigned char* p = stbi_load_from_memory(bytes(png), static_cast<int>(png.size()), &w, &h, &n, 4);
    std::vector<Rgba8> out;
    // An empty result means that stb refused the file. Callers check for it before they compare
    // pixels.
    if (!p) return out;
    out.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    std::memcpy(out.data(), p, out.size() * 4);
    stbi_image_free(p);
    return out;
}

bool same(const std::vector<Rgba8>& a, const std::vector<Rgba8>& b) {
    // The sizes are compared first because memcmp reads a.size() pixels from both vectors.
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * 4) == 0;
}

}  // namespace

TEST(PlainPng, DecodesWhatStbDecodesPixelForPixel) {
    struct Case {
        const char* what;
        PngSpec spec;
    };
    const Case cases[] = {
        {"RGBA", {.colourType = 6}},
        {"RGB", {.colourType = 2}},
        {"palette", {.colourType = 3, .paletteSize = 5}},
        {"palette with alpha for some entries", {.colourType = 3, .paletteSize = 9, .translucent = 4}},
        {"1-bit palette", {.colourType = 3, .bitDepth = 1, .paletteSize = 2}},
        {"2-bit palette with alpha", {.colourType = 3, .bitDepth = 2, .paletteSize = 4, .translucent = 2}},
        {"4-bit palette", {.colourType = 3, .bitDepth = 4, .paletteSize = 16}},
        {"image data in several chunks", {.colourType = 6, .idatPieces = 4}},
        {"one pixel", {.width = 1, .height = 1, .colourType = 6}},
    };
    for (const Case& c : cases) {
        const std::string png = makePng(c.spec);
        const std::vector<Rgba8> expected = stbPixels(png);
        // Makes sure that the generated file is one stb accepts. Otherwise a mistake in the
        // generator would look like a decoder difference.
        ASSERT_FALSE(expected.empty()) << c.what;
        int w = 0, h = 0;
        std::vector<Rgba8> pixels;
        ASSERT_TRUE(decodePlainPng(bytes(png), png.size(), 4096, w, h, pixels)) << c.what;
        EXPECT_EQ(w, c.spec.width) << c.what;
        EXPECT_EQ(h, c.spec.height) << c.what;
        EXPECT_TRUE(same(pixels, expected)) << c.what;
    }
}

// Whatever the quick path declines goes to stb: other kinds still decode, damage is still refused
// with stb's words.
TEST(PlainPng, LeavesOtherKindsAndDamageToTheGeneralDecoder) {
    struct Case {
        const char* what;
        PngSpec spec;
        bool decodes;
    };
    const Case cases[] = {
        {"16-bit RGBA", {.colourType = 6, .bitDepth = 16}, true},
        {"an unknown critical chunk", {.unknownCritical = true}, false},
        {"a filter type beyond 4", {.badFilterRow = 5}, false},
        {"a cut-short deflate stream", {.truncated = true}, false},
    };
    for (const Case& c : cases) {
        const std::string png = makePng(c.spec);
        int w = 0, h = 0;
        std::vector<Rgba8> pixels;
        // The quick decoder has to decline by itself. Checking only the texture below couldn't
        // tell which of the two decoders had produced it.
        EXPECT_FALSE(decodePlainPng(bytes(png), png.size(), 4096, w, h, pixels)) << c.what;
        Log::Capture log;
        const auto texture = Texture::decodePng(bytes(png), png.size());
        EXPECT_EQ(texture != nullptr, c.decodes) << c.what;
        if (texture) { EXPECT_TRUE(same(texture->pixels(), stbPixels(png))) << c.what; }
        if (!c.decodes) { EXPECT_TRUE(log.contains("PNG couldn't be decoded")) << c.what; }
    }
    // The signature takes 8 bytes, IHDR 25 and the text chunk 21, so image data starts at 54.
    // Cutting at 60 leaves its length and two letters of its type.
    const std::string cut = makePng({}).substr(0, 60);
    int w = 0, h = 0;
    std::vector<Rgba8> pixels;
    EXPECT_FALSE(decodePlainPng(bytes(cut), cut.size(), 4096, w, h, pixels)) << "file cut inside a chunk";
}

TEST(PlainPng, PaletteIndicesBeyondThePaletteReadAsOpaqueBlack) {
    // One row: filter byte 0, then the indices 0, 1, 5 and 255 into a palette of two. Index 1 is a
    // real entry with red 1 * 40 = 40, and the last two point past the end.
    const std::string png = assemble({.width = 4, .height = 1, .colourType = 3, .paletteSize = 2},
                                     std::string("\x00\x00\x01\x05\xff", 5));
    int w = 0, h = 0;
    std::vector<Rgba8> pixels;
    ASSERT_TRUE(decodePlainPng(bytes(png), png.size(), 4096, w, h, pixels));
    ASSERT_EQ(pixels.size(), 4u);
    EXPECT_EQ(pixels[1].r, 40);
    EXPECT_EQ(pixels[1].a, 255);
    for (size_t i : {2u, 3u}) {
        EXPECT_EQ(pixels[i].r + pixels[i].g + pixels[i].b, 0) << i;
        EXPECT_EQ(pixels[i].a, 255) << i;
    }
}

// Damaged copies of each kind: the quick path decodes exactly what stb decodes, or declines.
TEST(PlainPng, DamagedFilesDecodeExactlyOrAreDeclined) {
    const PngSpec kinds[] = {{.colourType = 6}, {.colourType = 3, .paletteSize = 7, .translucent = 3},
                             {.colourType = 3, .bitDepth = 2, .paletteSize = 4}};
    std::mt19937 rng(5);
    int decoded = 0;
    for (const PngSpec& kind : kinds) {
        const std::string original = makePng(kind);
        for (int round = 0; round < 1500; ++round) {
            std::string png = original;
            // One or two edits a round. About a quarter of them cut the file at a random place and
            // the others overwrite a byte; a cut at 0 leaves nothing to edit, so the loop also
            // stops on an empty file.
            for (int edits = 1 + static_cast<int>(rng() % 2); edits > 0 && !png.empty(); --edits) {
                const size_t at = rng() % png.size();
                if (rng() % 4 == 0)
                    png.resize(at);
                else
                    png[at] = static_cast<char>(rng() & 0xFF);
            }
            int w = 0, h = 0;
            std::vector<Rgba8> pixels;
            if (!decodePlainPng(bytes(png), png.size(), 4096, w, h, pixels)) continue;
            ++decoded;
            // An edit can change the size in the header, so the pixel count is checked against the
            // decoder's own w and h and not against the spec.
            ASSERT_EQ(pixels.size(), static_cast<size_t>(w) * static_cast<size_t>(h));
            const std::vector<Rgba8> expected = stbPixels(png);
            ASSERT_EQ(expected.size(), pixels.size()) << "stb refuses what the quick path took, round " << round;
            if (kind.colourType != 3) {
                ASSERT_TRUE(same(pixels, expected)) << "round " << round;
                continue;
            }
            // Indices beyond a damaged palette are our own opaque black; stb reads whatever its table held.
            for (size_t i = 0; i < pixels.size(); ++i) {
                const Rgba8 p = pixels[i], q = expected[i];
                if (p.r == 0 && p.g == 0 && p.b == 0 && p.a == 255) continue;
                ASSERT_TRUE(p.r == q.r && p.g == q.g && p.b == q.b && p.a == q.a) << "round " << round << ", pixel " << i;
            }
        }
    }
    // Declined files skip the comparisons, so a decoder that refused everything would pass the
    // loop. This demands that enough of the 4500 damaged files were really decoded and compared.
    EXPECT_GT(decoded, 50);
}
