#include "engine/assets/PlainPng.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

namespace engine {
namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr int kTruecolour = 2, kPalette = 3, kTruecolourAlpha = 6;

std::uint32_t be32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

bool isType(const std::uint8_t* p, const char* type) { return std::memcmp(p, type, 4) == 0; }

struct Chunks {
    std::uint32_t width = 0, height = 0;
    int colourType = 0;
    int bitDepth = 8;
    std::array<Rgba8, 256> palette{};  // unset entries stay opaque black
    int paletteSize = 0;
    std::vector<std::pair<const std::uint8_t*, std::uint32_t>> data;  // the IDAT chunks in order
};

// Walks the chunks: IHDR first, PLTE and tRNS before the image data, IEND last. Anything the fast
// path doesn't take (other kinds, colour keys, unknown critical chunks, odd sizes) is a false.
bool readChunks(const std::uint8_t* p, std::size_t size, Chunks& out) {
    if (size < 8 || std::memcmp(p, kSignature, 8) != 0) return false;
    std::size_t at = 8;
    bool first = true;
    while (true) {
        if (size - at < 12) return false;
        const std::uint32_t length = be32(p + at);
        const std::uint8_t* type = p + at + 4;
        const std::uint8_t* body = p + at + 8;
        if (length > size - at - 12) return false;
        at += 12 + static_cast<std::size_t>(length);
        if (first != isType(type, "IHDR")) return false;
        if (first) {
            first = false;
            if (length != 13) return false;
            out.width = be32(body);
            out.height = be32(body + 4);
            out.bitDepth = body[8];
            out.colourType = body[9];
            // 8 bits (1, 2 or 4 for a palette), deflate, the one filter method, no interlacing.
            const bool plainKind = out.colourType == kPalette
                                       ? out.bitDepth == 1 || out.bitDepth == 2 || out.bitDepth == 4 || out.bitDepth == 8
                                       : (out.colourType == kTruecolour || out.colourType == kTruecolourAlpha) && out.bitDepth == 8;
            if (!plainKind || body[10] != 0 || body[11] != 0 || body[12] != 0) return false;
        } else if (isType(type, "PLTE")) {
            if (!out.data.empty() || out.paletteSize || length % 3 != 0 || length > 256 * 3) return false;
            out.paletteSize = static_cast<int>(length / 3);
            for (int i = 0; i < out.paletteSize; ++i)
                out.palette[static_cast<size_t>(i)] = Rgba8{body[3 * i], body[3 * i + 1], body[3 * i + 2], 255};
        } else if (isType(type, "tRNS")) {
            if (out.colourType != kPalette || !out.data.empty() || length > static_cast<std::uint32_t>(out.paletteSize))
                return false;
            for (std::uint32_t i = 0; i < length; ++i) out.palette[i].a = body[i];
        } else if (isType(type, "IDAT")) {
            if (out.colourType == kPalette && out.paletteSize == 0) return false;
            if (length) out.data.push_back({body, length});
        } else if (isType(type, "IEND")) {
            return !out.data.empty();
        } else if ((type[0] & 0x20) == 0) {
            return false;  // a critical chunk we don't know
        }
    }
}

// The two bytes before the deflate data: deflate with at most a 32 KB window, no preset dictionary.
bool plainZlibHeader(const Chunks& chunks) {
    std::uint8_t header[2];
    std::size_t got = 0;
    for (const auto& [bytes, length] : chunks.data)
        for (std::uint32_t i = 0; i < length && got < 2; ++i) header[got++] = bytes[i];
    if (got < 2) return false;
    return (header[0] & 0x0f) == 8 && (header[0] >> 4) <= 7 && (header[1] & 0x20) == 0 &&
           ((header[0] << 8) | header[1]) % 31 == 0;
}

// Inflates the image data into `raw`, which holds exactly the filtered rows. More data after them is
// read to the end of the stream (so a damaged tail is still caught), up to as much again. Like the
// general decoder, the trailing checksum is not checked: it would cost more than the inflating.
bool inflateRows(const Chunks& chunks, std::vector<std::uint8_t>& raw) {
    if (!plainZlibHeader(chunks)) return false;
    z_stream zs{};
    if (inflateInit2(&zs, -15) != Z_OK) return false;
    std::uint8_t spill[4096];
    std::size_t spilled = 0, skip = 2;
    zs.next_out = raw.data();
    zs.avail_out = static_cast<uInt>(raw.size());
    bool full = false;
    int rc = Z_OK;
    for (const auto& [bytes, length] : chunks.data) {
        const std::uint32_t header = static_cast<std::uint32_t>(std::min<std::size_t>(skip, length));
        skip -= header;
        zs.next_in = const_cast<Bytef*>(bytes) + header;
        zs.avail_in = length - header;
        while (zs.avail_in > 0 && rc == Z_OK) {
            if (zs.avail_out == 0) {
                if (full) spilled += sizeof spill;
                if (spilled > raw.size()) rc = Z_DATA_ERROR;
                full = true;
                zs.next_out = spill;
                zs.avail_out = sizeof spill;
            }
            if (rc == Z_OK) rc = inflate(&zs, Z_NO_FLUSH);
        }
        if (rc != Z_OK) break;
    }
    const bool filled = full || zs.avail_out == 0;
    inflateEnd(&zs);
    return rc == Z_STREAM_END && filled;
}

std::uint8_t paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
    return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

// Undoes one row's filter in place; `prev` is the row above, already undone (zeros above the first).
bool unfilter(std::uint8_t filter, std::uint8_t* row, const std::uint8_t* prev, std::size_t n, std::size_t bpp) {
    switch (filter) {
        case 0: return true;
        case 1:
            for (std::size_t i = bpp; i < n; ++i) row[i] = static_cast<std::uint8_t>(row[i] + row[i - bpp]);
            return true;
        case 2:
            for (std::size_t i = 0; i < n; ++i) row[i] = static_cast<std::uint8_t>(row[i] + prev[i]);
            return true;
        case 3:
            for (std::size_t i = 0; i < n; ++i) {
                const int left = i >= bpp ? row[i - bpp] : 0;
                row[i] = static_cast<std::uint8_t>(row[i] + ((left + prev[i]) >> 1));
            }
            return true;
        case 4:
            for (std::size_t i = 0; i < n; ++i) {
                const int left = i >= bpp ? row[i - bpp] : 0, upLeft = i >= bpp ? prev[i - bpp] : 0;
                row[i] = static_cast<std::uint8_t>(row[i] + paeth(left, prev[i], upLeft));
            }
            return true;
        default: return false;
    }
}

// Palette indices of fewer than 8 bits: every byte value's pixels, worked out once per image.
class PackedIndices {
public:
    explicit PackedIndices(const Chunks& chunks) : bits_(chunks.bitDepth), perByte_(8 / chunks.bitDepth) {
        if (bits_ == 8) return;
        table_.resize(256 * perByte_);
        const unsigned mask = (1u << bits_) - 1;
        for (unsigned byte = 0; byte < 256; ++byte)
            for (size_t k = 0; k < perByte_; ++k)  // the first pixel in the highest bits
                table_[byte * perByte_ + k] = chunks.palette[(byte >> (8 - bits_ * (k + 1))) & mask];
    }

    void expand(const std::uint8_t* row, std::size_t width, Rgba8* out) const {
        switch (perByte_) {
            case 8: return expand<8>(row, width, out);
            case 4: return expand<4>(row, width, out);
            default: return expand<2>(row, width, out);
        }
    }

    bool packed() const { return bits_ < 8; }

private:
    // A fixed number of pixels a byte, so that each byte's copy is a few moves.
    template <std::size_t PerByte>
    void expand(const std::uint8_t* row, std::size_t width, Rgba8* out) const {
        const std::size_t whole = width / PerByte;
        const Rgba8* table = table_.data();
        for (std::size_t i = 0; i < whole; ++i) std::memcpy(out + i * PerByte, table + row[i] * PerByte, PerByte * sizeof(Rgba8));
        const std::size_t rest = width - whole * PerByte;
        if (rest) std::memcpy(out + whole * PerByte, table + row[whole] * PerByte, rest * sizeof(Rgba8));
    }

    int bits_;
    std::size_t perByte_;
    std::vector<Rgba8> table_;
};

void toRgba(const Chunks& chunks, const PackedIndices& packed, const std::uint8_t* row, std::size_t width, Rgba8* out) {
    switch (chunks.colourType) {
        case kTruecolourAlpha: std::memcpy(out, row, width * 4); break;
        case kTruecolour:
            for (std::size_t x = 0; x < width; ++x) out[x] = Rgba8{row[3 * x], row[3 * x + 1], row[3 * x + 2], 255};
            break;
        default: {
            if (packed.packed()) return packed.expand(row, width, out);
            const Rgba8* palette = chunks.palette.data();
            std::size_t x = 0;
            for (; x + 4 <= width; x += 4) {
                out[x] = palette[row[x]];
                out[x + 1] = palette[row[x + 1]];
                out[x + 2] = palette[row[x + 2]];
                out[x + 3] = palette[row[x + 3]];
            }
            for (; x < width; ++x) out[x] = palette[row[x]];
            break;
        }
    }
}

}  // namespace

bool decodePlainPng(const std::uint8_t* data, std::size_t size, int maxSide, int& width, int& height,
                    std::vector<Rgba8>& pixels) {
    Chunks chunks;
    if (!data || !readChunks(data, size, chunks)) return false;
    if (chunks.width == 0 || chunks.height == 0 || chunks.width > static_cast<std::uint32_t>(maxSide) ||
        chunks.height > static_cast<std::uint32_t>(maxSide))
        return false;
    const std::size_t w = chunks.width, h = chunks.height;
    const std::size_t bpp = chunks.colourType == kPalette ? 1 : chunks.colourType == kTruecolour ? 3 : 4;
    const std::size_t rowBytes = chunks.bitDepth < 8 ? (w * static_cast<std::size_t>(chunks.bitDepth) + 7) / 8 : w * bpp;
    std::vector<std::uint8_t> raw((rowBytes + 1) * h);
    if (!inflateRows(chunks, raw)) return false;

    // Filters are undone top-down (each row needs the one above it undone), then rows are converted
    // bottom-up and appended, so that the pixels are written once, with no fill before.
    const std::vector<std::uint8_t> zeros(rowBytes, 0);
    const std::uint8_t* prev = zeros.data();
    for (std::size_t y = 0; y < h; ++y) {
        std::uint8_t* line = raw.data() + y * (rowBytes + 1);
        if (!unfilter(line[0], line + 1, prev, rowBytes, bpp)) return false;
        prev = line + 1;
    }
    const PackedIndices packed(chunks);
    std::vector<Rgba8> row(w), out;
    out.reserve(w * h);
    for (std::size_t y = h; y-- > 0;) {
        const std::uint8_t* line = raw.data() + y * (rowBytes + 1) + 1;
        // Flat designs repeat whole rows: the row converted last is this one again.
        if (y == h - 1 || std::memcmp(line, line + rowBytes + 1, rowBytes) != 0) toRgba(chunks, packed, line, w, row.data());
        out.insert(out.end(), row.begin(), row.end());
    }
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    pixels = std::move(out);
    return true;
}

}  // namespace engine
