/*
 * Turns font files into glyph bitmaps in atlas textures, with the metrics for laying out text, and
 * turns UTF-8 into code points. A glyph request goes through the cache of its pixel size; a miss
 * renders the glyph with FreeType, finds room on the last page and copies the pixels in. One face
 * object serves all sizes, so the size must be selected before a FreeType call that depends on it.
 * The two game faces sit in one static set, loaded at first use and dropped by useFiles or reset.
 */
#include "engine/ui/Font.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <unordered_map>

#ifndef __EMSCRIPTEN__
#include <fontconfig/fontconfig.h>
#endif
#include <ft2build.h>
#include FT_FREETYPE_H

#include "engine/core/Log.h"

namespace engine {
namespace {

// Initialised once, on the first call; a failure is remembered as null and logged only that time.
// The library is never shut down, so faces held in static objects can still be released at exit.
FT_Library freetype() {
    static FT_Library library = [] {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib) != 0) {
            Log::error("FreeType couldn't be initialised; texts are not drawn");
            return static_cast<FT_Library>(nullptr);
        }
        return lib;
    }();
    return library;
}

constexpr int kPadding = 2;  // empty pixels around each glyph so that filtering never reads a neighbour

}  // namespace

struct Font::Impl {
    FT_Face face = nullptr;
    std::string family;
    int currentSize = 0;
    struct SizeCache {
        std::unordered_map<char32_t, GlyphMetrics> glyphs;
        LineMetrics line;
    };
    // A std::map keeps its elements in place, so a SizeCache reference stays valid while other
    // sizes are added.
    std::map<int, SizeCache> sizes;
    std::vector<std::shared_ptr<Texture>> pages;
    int cursorX = 0, cursorY = 0, shelfHeight = 0;  // shelf packing in the last page

    ~Impl() {
        if (face) FT_Done_Face(face);
    }

    SizeCache& sizeCache(int pixelSize) {
        auto it = sizes.find(pixelSize);
        if (it != sizes.end()) return it->second;
        SizeCache& cache = sizes[pixelSize];
        // The face's metrics describe the selected size, so the selection must come before they
        // are read.
        select(pixelSize);
        const FT_Size_Metrics& m = face->size->metrics;
        // FreeType gives these in 1/64 pixel: an ascender of 1216 means 19 pixels.
        cache.line = {m.ascender / 64.0f, m.descender / 64.0f, m.height / 64.0f};
        return cache;
    }

    void select(int pixelSize) {
        // Skips FreeType when the size is unchanged. This holds only while all size changes go
        // through here, since currentSize would otherwise no longer match the face.
        if (currentSize == pixelSize) return;
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize));
        currentSize = pixelSize;
    }

    // Finds room for a w x h bitmap; the page index and the bottom-left pixel, or nothing when too big.
    std::optional<std::pair<int, Vec2>> allocate(int w, int h) {
        // Padding goes on both sides: a 20 x 30 glyph takes a 24 x 34 cell. The first one on a
        // page has its pixels at (2, 2), the next on that shelf at (26, 2).
        const int pw = w + kPadding * 2, ph = h + kPadding * 2;
        if (pw > kPageSize || ph > kPageSize) return std::nullopt;
        // The shelf is full, so a new one starts above its tallest cell. This must precede the
        // height test below, which needs the new cursorY.
        if (pages.empty() || cursorX + pw > kPageSize) {
            cursorX = 0;
            cursorY += shelfHeight;
            shelfHeight = 0;
        }
        if (pages.empty() || cursorY + ph > kPageSize) {
            // Transparent white rather than transparent black: filtering at a glyph's edge then
            // blends alpha alone and does not darken the colour. Earlier pages are kept because
            // cached glyphs refer to them by index.
            pages.push_back(std::make_shared<Texture>(kPageSize, kPageSize, Color(1.0f, 1.0f, 1.0f, 0.0f)));
            pages.back()->name = family + " glyphs " + std::to_string(pages.size());
            cursorX = cursorY = shelfHeight = 0;
        }
        const Vec2 at(static_cast<float>(cursorX + kPadding), static_cast<float>(cursorY + kPadding));
        cursorX += pw;
        // A taller glyph may raise the current shelf, because nothing has been placed above it
        // yet.
        shelfHeight = std::max(shelfHeight, ph);
        return std::make_pair(static_cast<int>(pages.size()) - 1, at);
    }

    GlyphMetrics rasterise(char32_t codepoint, int pixelSize) {
        GlyphMetrics g;
        // Needed even after sizeCache, which selects only when it creates an entry; another size
        // may have been used since.
        select(pixelSize);
        g.index = FT_Get_Char_Index(face, codepoint);
        if (FT_Load_Glyph(face, g.index, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) return g;
        const FT_GlyphSlot slot = face->glyph;
        g.advance = slot->advance.x / 64.0f;
        g.left = static_cast<float>(slot->bitmap_left);
        g.top = static_cast<float>(slot->bitmap_top);
        const FT_Bitmap& bm = slot->bitmap;
        g.width = static_cast<int>(bm.width);
        g.height = static_cast<int>(bm.rows);
        // A space ends here with its advance set and page still -1, so it moves the pen and draws
        // nothing.
        if (g.width == 0 || g.height == 0 || bm.pixel_mode != FT_PIXEL_MODE_GRAY) return g;
        const auto spot = allocate(g.width, g.height);
        if (!spot) return g;
        const auto& [pageIndex, at] = *spot;
        Texture& page = *pages[static_cast<size_t>(pageIndex)];
        const int x0 = static_cast<int>(at.x), y0 = static_cast<int>(at.y);
        for (int row = 0; row < g.height; ++row) {
            // The pitch is the distance between rows in bytes and can be larger than the width.
            const unsigned char* src = bm.buffer + row * bm.pitch;
            // Bitmap rows run top-down, texture rows bottom-up.
            Rgba8* dst = &page.pixels()[static_cast<size_t>((y0 + g.height - 1 - row) * kPageSize + x0)];
            // The coverage goes into alpha over white, so the vertex colour alone decides the
            // colour of the text.
            for (int col = 0; col < g.width; ++col) dst[col] = Rgba8{255, 255, 255, src[col]};
        }
        page.applyRect({x0, y0, g.width, g.height});  // a new glyph travels alone, not its whole page
        g.page = pageIndex;
        g.uv = Rect{at.x / kPageSize, at.y / kPageSize, static_cast<float>(g.width) / kPageSize,
                    static_cast<float>(g.height) / kPageSize};
        return g;
    }
};

Font::Font(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Font::~Font() = default;

std::unique_ptr<Font> Font::load(const std::filesystem::path& file) {
    FT_Library lib = freetype();
    if (!lib) return nullptr;
    auto impl = std::make_unique<Impl>();
    if (FT_New_Face(lib, file.string().c_str(), 0, &impl->face) != 0) {
        // Keeps the destructor of Impl from releasing a face that was never opened.
        impl->face = nullptr;
        Log::error("Font couldn't be loaded: " + file.string());
        return nullptr;
    }
    impl->family = impl->face->family_name ? impl->face->family_name : file.stem().string();
    // Plain styles add nothing to the name, others do: "DejaVu Sans" with style "Bold" becomes
    // "DejaVu Sans Bold".
    if (impl->face->style_name && std::string(impl->face->style_name) != "Book" &&
        std::string(impl->face->style_name) != "Regular")
        impl->family += std::string(" ") + impl->face->style_name;
    return std::unique_ptr<Font>(new Font(std::move(impl)));
}

const GlyphMetrics& Font::glyph(char32_t codepoint, int pixelSize) {
    // The same clamp is used for kerning and line metrics, so an oversized request gets matching
    // values from all three.
    pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
    Impl::SizeCache& cache = impl_->sizeCache(pixelSize);
    auto it = cache.glyphs.find(codepoint);
    if (it != cache.glyphs.end()) return it->second;
    // Glyphs that failed to render or did not fit are cached as well and not tried again. The
    // returned reference survives later insertions, since an unordered_map does not move its
    // elements when it grows.
    return cache.glyphs.emplace(codepoint, impl_->rasterise(codepoint, pixelSize)).first->second;
}

float Font::kerning(const GlyphMetrics& left, const GlyphMetrics& right, int pixelSize) {
    // Index 0 is the face's missing-glyph symbol, which has no meaningful kerning pairs.
    if (!FT_HAS_KERNING(impl_->face) || left.index == 0 || right.index == 0) return 0.0f;
    impl_->select(std::clamp(pixelSize, 1, kMaxPixelSize));
    FT_Vector delta{0, 0};
    if (FT_Get_Kerning(impl_->face, left.index, right.index, FT_KERNING_DEFAULT, &delta) != 0) return 0.0f;
    // From 1/64 pixel to whole pixels: -40 is -0.625 and becomes -1.
    return std::round(delta.x / 64.0f);
}

LineMetrics Font::lineMetrics(int pixelSize) { return impl_->sizeCache(std::clamp(pixelSize, 1, kMaxPixelSize)).line; }

std::shared_ptr<Texture> Font::page(int index) const {
    // The range test also covers the -1 of glyphs without a bitmap.
    if (index < 0 || index >= pageCount()) return nullptr;
    return impl_->pages[static_cast<size_t>(index)];
}

int Font::pageCount() const { return static_cast<int>(impl_->pages.size()); }
const std::string& Font::familyName() const { return impl_->family; }

// --- the game's faces ---

namespace {

struct FontSet {
    bool loaded = false;
    std::unique_ptr<Font> regular, bold;
    std::optional<std::pair<std::filesystem::path, std::filesystem::path>> files;
};

FontSet& fontSet() {
    static FontSet set;
    return set;
}

#ifdef __EMSCRIPTEN__
// The page carries its own copy of the faces: the fontconfig names map to the bundled files.
std::optional<std::filesystem::path> findWithFontconfig(const char* query) {
    const bool bold = std::string(query).find("Bold") != std::string::npos;
    return std::filesystem::path(bold ? "/fonts/DejaVuSans-Bold.ttf" : "/fonts/DejaVuSans.ttf");
}
#else
std::optional<std::filesystem::path> findWithFontconfig(const char* query) {
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return std::nullopt;
    std::optional<std::filesystem::path> found;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(query));
    if (pattern) {
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        // Fontconfig returns the closest font it has, not necessarily the one asked for; hence the
        // family check below.
        if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
            FcChar8* file = nullptr;
            FcChar8* family = nullptr;
            if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
                // The string belongs to the match, so it is copied into the path before the match
                // is destroyed.
                found = std::filesystem::path(reinterpret_cast<const char*>(file));
                if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch && family &&
                    std::string(reinterpret_cast<const char*>(family)) != "DejaVu Sans")
                    Log::warning(std::string("DejaVu Sans is not installed; texts use ") +
                                 reinterpret_cast<const char*>(family));
            }
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
    }
    FcConfigDestroy(config);
    return found;
}
#endif

void ensureLoaded() {
    FontSet& set = fontSet();
    if (set.loaded) return;
    // Set before loading, so that a missing font is looked up and reported once rather than at
    // each text.
    set.loaded = true;
    std::optional<std::filesystem::path> regular, bold;
    if (set.files) {
        regular = set.files->first;
        bold = set.files->second;
    } else {
        regular = findWithFontconfig("DejaVu Sans:style=Book");
        bold = findWithFontconfig("DejaVu Sans:style=Bold");
    }
    if (regular) set.regular = Font::load(*regular);
    if (bold) set.bold = Font::load(*bold);
    if (!set.regular && !set.bold)
        Log::error("No font found (DejaVu Sans, package fonts-dejavu-core); texts are not drawn");
}

}  // namespace

Font* Fonts::regular() {
    ensureLoaded();
    FontSet& set = fontSet();
    // Either face stands in for the other; null comes back only when neither loaded.
    return set.regular ? set.regular.get() : set.bold.get();
}

Font* Fonts::bold() {
    ensureLoaded();
    FontSet& set = fontSet();
    return set.bold ? set.bold.get() : set.regular.get();
}

void Fonts::useFiles(const std::filesystem::path& regular, const std::filesystem::path& bold) {
    FontSet& set = fontSet();
    // Destroys the loaded fonts, so pointers obtained from regular() or bold() before this call
    // must not be used after it. The new files are opened at the next use.
    set = FontSet{};
    set.files = std::make_pair(regular, bold);
}

// Also ends the life of fonts handed out earlier, and forgets files set by useFiles.
void Fonts::reset() { fontSet() = FontSet{}; }

std::u32string decodeUtf8(std::string_view text) {
    std::u32string out;
    // Each code point consumes at least one byte, so the byte count is enough room.
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        int extra = 0;
        char32_t cp = 0;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            out.push_back(U'\uFFFD');
            ++i;
            continue;
        }
        // The whole sequence must fit in the text. For C3 A9 the lead byte gives 3, and 3 * 64 +
        // 0x29 = 0xE9.
        bool ok = i + static_cast<size_t>(extra) < text.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const unsigned char cc = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            if ((cc & 0xC0) != 0x80) ok = false;
            else cp = (cp << 6) | (cc & 0x3F);
        }
        // The smallest value that needs each length, indexed by the number of extra bytes. It
        // rejects overlong forms such as C0 80, which would decode to 0.
        static constexpr char32_t minimum[4] = {0, 0x80, 0x800, 0x10000};
        if (!ok || cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(U'\uFFFD');
            // Only the lead byte is skipped, so decoding resumes at the next byte and a valid
            // character there is kept. A text ending in E2 82 gives two replacement characters.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

}  // namespace engine
