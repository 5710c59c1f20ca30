/*
 * Keeps RGBA8 pixels in memory, reads and writes them as float colours, and converts them from and
 * to PNG. Pixels are stored row by row from the bottom, so PNG rows are flipped on the way in
 * through stb_image and on the way out. Edits are tracked by a version counter and a short list of
 * changed rectangles, which lets a copy that is a few versions behind update only those parts.
 */
#include "engine/assets/Texture.h"

#include <algorithm>

#include "engine/assets/PlainPng.h"
#include "engine/core/Log.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <fstream>
#include <iterator>

namespace engine {
namespace {

constexpr int maxSide = 8192;

// Adding 0.5 makes the cast round to nearest: 0.5 gives 127.5 + 0.5 = 128, and 1.0 gives 255.5,
// cut to 255. Clamping first keeps the result within a byte.
std::uint8_t toByte(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

}  // namespace

Rgba8 toRgba8(const Color& c) { return Rgba8{toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a)}; }

Texture::Texture(int width, int height, Color fill)
    : width_(std::clamp(width, 0, maxSide)), height_(std::clamp(height, 0, maxSide)) {
    // A zero or negative side was clamped to 0, which leaves no pixels. The cast makes the product
    // size_t arithmetic.
    pixels_.assign(static_cast<size_t>(width_) * height_, Rgba8{toByte(fill.r), toByte(fill.g), toByte(fill.b), toByte(fill.a)});
}

Color Texture::getPixel(int x, int y) const {
    if (pixels_.empty()) return Color(0.0f);
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    const Rgba8& p = pixels_[static_cast<size_t>(y) * width_ + x];
    return Color(p.r, p.g, p.b, p.a) / 255.0f;
}

void Texture::setPixel(int x, int y, const Color& c) {
    // Writes outside the texture are dropped, unlike reads, which clamp to the edge. The version
    // stays the same until apply or applyRect is called.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[static_cast<size_t>(y) * width_ + x] = toRgba8(c);
}

Color Texture::getPixelBilinear(float u, float v) const {
    if (pixels_.empty()) return Color(0.0f);
    // Pixel centres lie at half positions, hence the -0.5. With width 4, u = 0.5 gives x = 1.5, an
    // equal mix of pixels 1 and 2. At u = 0, x is -0.5, and getPixel clamps both neighbours to
    // pixel 0, so the edge colour comes out unchanged.
    const float x = std::clamp(u, 0.0f, 1.0f) * width_ - 0.5f;
    const float y = std::clamp(v, 0.0f, 1.0f) * height_ - 0.5f;
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const float fx = x - x0, fy = y - y0;
    const Color a = glm::mix(getPixel(x0, y0), getPixel(x0 + 1, y0), fx);
    const Color b = glm::mix(getPixel(x0, y0 + 1), getPixel(x0 + 1, y0 + 1), fx);
    return glm::mix(a, b, fy);
}

bool Texture::pngSize(const std::uint8_t* data, size_t size, int& width, int& height) {
    int channels = 0;
    // The upper limit keeps the size within the int that stb_image takes.
    if (!data || size == 0 || size > (1u << 30)) return false;
    return stbi_info_from_memory(data, static_cast<int>(size), &width, &height, &channels) && width > 0 && height > 0;
}

std::shared_ptr<Texture> Texture::decodePng(const std::uint8_t* data, size_t size) {
    if (!data || size == 0 || size > (1u << 30)) {
        Log::error("PNG data is empty or too large");
        return nullptr;
    }
    int w = 0, h = 0, channels = 0;
    if (!pngSize(data, size, w, h)) {
        Log::error("PNG header is unreadable");
        return nullptr;
    }
    // Decided from the header alone, before memory for the pixels is allocated.
    if (w > kMaxDecodedSide || h > kMaxDecodedSide) {
        Log::error("PNG of " + std::to_string(w) + " x " + std::to_string(h) + " is larger than " +
                   std::to_string(kMaxDecodedSide) + " on a side; refused");
        return nullptr;
    }
    auto t = std::make_shared<Texture>();
    // The plain decoder gets the first try and fills the texture directly. When it returns false,
    // stb_image takes over and all three members are set again below.
    if (decodePlainPng(data, size, kMaxDecodedSide, t->width_, t->height_, t->pixels_)) return t;
    stbi_set_flip_vertically_on_load(1);
    // The final 4 asks for RGBA whatever channels the file has, so the buffer matches the Rgba8
    // layout copied below.
    unsigned char* rgba = stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &channels, 4);
    if (!rgba) {
        Log::error(std::string("PNG couldn't be decoded: ") + stbi_failure_reason());
        return nullptr;
    }
    t->width_ = w;
    t->height_ = h;
    t->pixels_.resize(static_cast<size_t>(w) * h);
    std::copy_n(rgba, t->pixels_.size() * 4, reinterpret_cast<unsigned char*>(t->pixels_.data()));
    stbi_image_free(rgba);
    return t;
}

std::shared_ptr<Texture> Texture::loadPng(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        Log::error("Texture file couldn't be opened: " + file.string());
        return nullptr;
    }
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto t = decodePng(bytes.data(), bytes.size());
    if (t) t->name = file.stem().string();
    return t;
}

bool Texture::savePng(const std::filesystem::path& file) const {
    if (pixels_.empty()) return false;
    stbi_flip_vertically_on_write(1);
    const bool ok = stbi_write_png(file.string().c_str(), width_, height_, 4, pixels_.data(), width_ * 4) != 0;
    if (!ok) Log::error("PNG couldn't be written: " + file.string());
    return ok;
}

void Texture::applyRect(PixelRect rect) {
    constexpr size_t kRemembered = 64;
    ++version_;
    // The oldest entry makes room, so a copy more than 64 versions behind has to take the whole
    // texture.
    if (rectChanges_.size() == kRemembered) rectChanges_.erase(rectChanges_.begin());
    const int x0 = std::clamp(rect.x, 0, width_), y0 = std::clamp(rect.y, 0, height_);
    // The far edge is clamped from x0 up, so the size can't be negative: x = -5 with width 10
    // becomes x = 0 with width 5. A rectangle fully outside is still stored, empty, to keep the
    // versions consecutive.
    const int x1 = std::clamp(rect.x + rect.width, x0, width_), y1 = std::clamp(rect.y + rect.height, y0, height_);
    rectChanges_.push_back({version_, {x0, y0, x1 - x0, y1 - y0}});
}

bool Texture::changedSince(unsigned version, std::vector<PixelRect>& rects) const {
    // The list must reach back to the first missed edit. If its oldest entry is version 5, a copy
    // at 4 can catch up, but one at 3 missed version 4 and gets false. A copy already at the
    // current version gets false too.
    if (version >= version_ || rectChanges_.empty() || rectChanges_.front().version > version + 1) return false;
    rects.clear();
    for (const RectChange& c : rectChanges_)
        if (c.version > version && c.rect.width > 0 && c.rect.height > 0) rects.push_back(c.rect);
    return true;
}

}  // namespace engine
