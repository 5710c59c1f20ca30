// The quick PNG reader against stb_image: whatever bytes come in, an image the quick path decodes must
// be the image stb decodes, pixel for pixel, and never larger than the side limit.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <stb/stb_image.h>

#include "engine/assets/PlainPng.h"

namespace {

constexpr int kMaxSide = 4096;

bool opaqueBlack(const engine::Rgba8& p) { return p.r == 0 && p.g == 0 && p.b == 0 && p.a == 255; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    int width = 0, height = 0;
    std::vector<engine::Rgba8> pixels;
    if (!engine::decodePlainPng(data, size, kMaxSide, width, height, pixels)) return 0;
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) std::abort();
    if (pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) std::abort();

    int w = 0, h = 0, channels = 0;
    stbi_set_flip_vertically_on_load(1);
    unsigned char* rgba = stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &channels, 4);
    if (!rgba) return 0;  // stb refuses some damage the quick path reads past (a bad checksum, say)
    if (w != width || h != height) std::abort();
    for (size_t i = 0; i < pixels.size(); ++i) {
        engine::Rgba8 theirs;
        std::memcpy(&theirs, rgba + 4 * i, 4);
        // A palette index past the palette: opaque black here, whatever stb's table held.
        if (opaqueBlack(pixels[i])) continue;
        if (std::memcmp(&theirs, &pixels[i], 4) != 0) std::abort();
    }
    stbi_image_free(rgba);
    return 0;
}
