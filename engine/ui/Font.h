#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Texture.h"
#include "engine/ui/Rect.h"

namespace engine {

// One glyph at one pixel size. Positions are pixels relative to the pen on the baseline.
struct GlyphMetrics {
    float advance = 0;
    float left = 0;  // from the pen to the bitmap's left edge
    float top = 0;   // from the baseline up to the bitmap's top edge
    int width = 0, height = 0;
    int page = -1;  // atlas page; -1 when there is nothing to draw (a space)
    Rect uv;
    unsigned index = 0;  // glyph index in the face, for kerning
};

struct LineMetrics {
    float ascender = 0;   // pixels above the baseline
    float descender = 0;  // pixels below it (negative)
    float lineHeight = 0;
};

// A FreeType face with its glyphs rasterised on demand into atlas pages, cached per pixel size.
// Measuring needs FreeType only; the atlas pages are plain textures that the UI renderer uploads.
class Font {
public:
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Null, with an error line, when the file cannot be opened as a font.
    static std::unique_ptr<Font> load(const std::filesystem::path& file);

    const GlyphMetrics& glyph(char32_t codepoint, int pixelSize);
    float kerning(const GlyphMetrics& left, const GlyphMetrics& right, int pixelSize);
    LineMetrics lineMetrics(int pixelSize);

    std::shared_ptr<Texture> page(int index) const;
    int pageCount() const;
    const std::string& familyName() const;

    static constexpr int kPageSize = 1024;
    static constexpr int kMaxPixelSize = 400;

private:
    struct Impl;
    explicit Font(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// The game's faces, DejaVu Sans and DejaVu Sans Bold, found through fontconfig at first use. When they are
// missing there is one error line and texts draw nothing.
class Fonts {
public:
    static Font* regular();
    static Font* bold();
    static Font* get(bool bold) { return bold ? Fonts::bold() : regular(); }
    // Use these files instead (tests, other faces); a file that does not load gives no font.
    static void useFiles(const std::filesystem::path& regular, const std::filesystem::path& bold);
    // Back to the fontconfig lookup at the next use.
    static void reset();
};

// Decodes UTF-8; malformed bytes become U+FFFD.
std::u32string decodeUtf8(std::string_view text);

}  // namespace engine
