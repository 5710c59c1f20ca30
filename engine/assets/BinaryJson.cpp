/*
 * Converts JSON trees to and from a binary document: a 12-byte header, then a CBOR body in which
 * suitable lists are stored as byte strings. Writing packs the tree, encodes it and puts the
 * header in front. Reading checks the header and then builds the tree in one forward pass, under
 * limits on size, depth and memory. Packed lists stay binary in the parsed tree, so callers either
 * read their elements in place or expand the whole tree into ordinary lists.
 */
#include "engine/assets/BinaryJson.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/core/BitCast.h"

namespace engine::json {
namespace {

constexpr char kMagic[4] = {'F', 'D', 'O', 'C'};
// The header holds the four magic bytes, the version at offset 4 and the body length at offset 8,
// both numbers little-endian.
constexpr std::size_t kHeaderBytes = 12;
constexpr std::size_t kPackAtLeast = 8;  // shorter lists stay as they are
constexpr std::size_t kPackedHead = 4;   // the kind and three zero bytes, so that elements lie aligned

std::vector<std::uint8_t> packedHead(Packed kind) { return {static_cast<std::uint8_t>(kind), 0, 0, 0}; }

static_assert(std::endian::native == std::endian::little, "packed lists are copied as they lie");

// Returns 0 for a byte that is no known kind; packedList relies on this to refuse such data before
// it divides by the size.
std::size_t elementBytes(Packed kind) {
    switch (kind) {
        case Packed::Int32:
        case Packed::Float32:
        case Packed::Unorm8x4: return 4;
        case Packed::Float32x4: return 16;
    }
    return 0;
}

// Puts the number together byte by byte, so p needs no alignment: 01 02 00 00 gives 513.
std::uint32_t readU32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

void putU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Reads the CBOR that nlohmann's writer makes (definite lengths, no tags, 32- and 64-bit floats),
// building the tree as json::parse does: each list and record allocated once at its stated size,
// after checking that the rest of the file can hold that many elements and that the parsed tree stays
// within the budget json::parse allows. Anything else is refused.
class CborReader {
public:
    CborReader(std::span<const std::uint8_t> bytes, std::size_t budget)
        : p_(bytes.data()), end_(bytes.data() + bytes.size()), budget_(budget) {}

    // Exactly one value must fill the input; bytes left over after it are an error.
    bool document(Json& out) {
        if (!value(out, 0)) return false;
        return p_ == end_ || refuse("longer than its document");
    }
    const std::string& why() const { return why_; }

private:
    // Charges against the budget for each object, array, value and string, standing for the memory
    // the parsed tree takes.
    static constexpr std::size_t kObject = 128, kArray = 48, kValue = 16, kString = 32;

    // Keeps the first reason only, so the error names the original cause. It returns false so that
    // callers can refuse and leave in one statement.
    bool refuse(std::string why) {
        if (why_.empty()) why_ = std::move(why);
        return false;
    }
    // Compares before subtracting, because the unsigned budget would otherwise wrap round to a
    // huge allowance.
    bool spend(std::size_t cost) {
        if (cost > budget_) return refuse("too many small values for the size of the file");
        budget_ -= cost;
        return true;
    }
    std::size_t left() const { return static_cast<std::size_t>(end_ - p_); }

    // The argument of an initial byte: its count, length or value.
    bool argument(std::uint8_t info, std::uint64_t& out) {
        // Values below 24 are the argument itself; 24 to 27 announce 1, 2, 4 or 8 bytes, most
        // significant first. For example, 25 followed by 01 F4 reads two bytes and gives 500.
        if (info < 24) {
            out = info;
            return true;
        }
        if (info > 27) return refuse("malformed document: indefinite or reserved length");
        const std::size_t n = std::size_t(1) << (info - 24);
        if (left() < n) return refuse("truncated");
        out = 0;
        for (std::size_t i = 0; i < n; ++i) out = out << 8 | *p_++;
        return true;
    }

    // The length is checked against the remaining input and charged before the string is
    // allocated, so a false length in a short file costs no memory.
    bool text(std::uint64_t n, std::string& out) {
        if (n > left()) return refuse("truncated");
        if (!spend(kString + n)) return false;
        out.assign(reinterpret_cast<const char*>(p_), n);
        p_ += n;
        return true;
    }

    // The top three bits of the first byte give the type and the low five its argument: 0x83 is
    // type 4 with argument 3, a list of three. Depth grows only on entering a list or record.
    bool value(Json& out, int depth) {
        if (p_ == end_) return refuse("truncated");
        const std::uint8_t initial = *p_++;
        const int major = initial >> 5;
        const std::uint8_t info = initial & 0x1f;
        // Type 7 branches off before the argument is read, because there the low bits select a
        // constant or a float width rather than a count.
        if (major == 7) return simple(info, out);
        std::uint64_t n = 0;
        if (!argument(info, n)) return false;
        switch (major) {
            case 0: out = static_cast<Json::number_unsigned_t>(n); return spend(kValue);
            case 1:
                // CBOR stores a negative number as -1 - n, so n = 499 means -500. With n at most
                // the int64 maximum, the lowest result is the int64 minimum and the subtraction
                // can't overflow.
                if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                    return refuse("integer out of range");
                out = -1 - static_cast<Json::number_integer_t>(n);
                return spend(kValue);
            case 2: {
                if (n > left()) return refuse("truncated");
                if (!spend(kString + n)) return false;
                out = Json::binary(std::vector<std::uint8_t>(p_, p_ + n));
                p_ += n;
                return true;
            }
            case 3: {
                std::string s;
                if (!text(n, s)) return false;
                out = std::move(s);
                return true;
            }
            case 4: return list(n, out, depth + 1);
            case 5: return record(n, out, depth + 1);
            default: return refuse("malformed document: tagged value");
        }
    }

    bool simple(std::uint8_t info, Json& out) {
        if (!spend(kValue)) return false;
        switch (info) {
            case 20: out = false; return true;
            case 21: out = true; return true;
            case 22: out = nullptr; return true;
            case 26: {
                std::uint64_t bits = 0;
                if (!argument(26, bits)) return false;
                out = static_cast<double>(engine::bitCast<float>(static_cast<std::uint32_t>(bits)));
                return true;
            }
            case 27: {
                std::uint64_t bits = 0;
                if (!argument(27, bits)) return false;
                out = engine::bitCast<double>(bits);
                return true;
            }
            default: return refuse("malformed document: unknown simple value");
        }
    }

    // Run before a container is allocated. `bytesEach` is the least an element can occupy: one
    // byte for a list item, two for a key with its value. The length limit comes before the
    // arithmetic that uses n. The slots are charged here and the elements again as they are read,
    // so 1000 small integers in a list cost 48 + 16000 here and 16000 more later.
    bool open(std::uint64_t n, std::uint64_t bytesEach, std::size_t cost, int depth) {
        if (depth > kMaxDepth) return refuse("nesting deeper than " + std::to_string(kMaxDepth) + " levels");
        if (n > kMaxListLength) return refuse("list longer than " + std::to_string(kMaxListLength));
        if (n * bytesEach > left()) return refuse("truncated");
        return spend(cost + kValue * n);
    }

    bool list(std::uint64_t n, Json& out, int depth) {
        if (!open(n, 1, kArray, depth)) return false;
        out = Json::array();
        auto& items = out.get_ref<Json::array_t&>();
        // Makes all slots at once and fills them in place. On failure the partly filled list stays
        // in `out`, and parseBinary clears it.
        items.resize(n);
        for (Json& item : items)
            if (!value(item, depth)) return false;
        return true;
    }

    bool record(std::uint64_t n, Json& out, int depth) {
        if (!open(n, 2, kObject, depth)) return false;
        out = Json::object();
        auto& members = out.get_ref<Json::object_t&>();
        members.reserve(n);
        for (std::uint64_t i = 0; i < n; ++i) {
            if (p_ == end_) return refuse("truncated");
            const std::uint8_t initial = *p_++;
            std::uint64_t length = 0;
            std::string key;
            if ((initial >> 5) != 3) return refuse("malformed document: a key that is not text");
            if (!argument(initial & 0x1f, length) || !text(length, key)) return false;
            // A repeated key keeps its first place and takes the last value, as text does.
            auto it = std::find_if(members.begin(), members.end(), [&](const auto& m) { return m.first == key; });
            Json& slot = it != members.end() ? it->second : members.emplace_back(std::move(key), Json()).second;
            if (!value(slot, depth)) return false;
        }
        return true;
    }

    const std::uint8_t* p_;
    const std::uint8_t* end_;
    std::size_t budget_;
    std::string why_;
};

bool isNumber(const Json& j) { return j.is_number(); }

// The range test comes first because converting a double beyond float's range is undefined; it
// also turns away NaN and infinities. 0.5 passes, while the double 0.1 fails because its nearest
// float widens to a different number.
bool exactFloat(double d) {
    return std::fabs(d) <= std::numeric_limits<float>::max() && static_cast<double>(static_cast<float>(d)) == d;
}

// Accepts d only if it equals some k / 255 computed in float, the same sum packedElement does when
// reading. 1.0 gives k = 255 and passes; 0.5 rounds to k = 128, which reads back as about 0.50196,
// so it fails. The negated range test also refuses NaN.
bool exactByte(double d, std::uint8_t& out) {
    if (!(d >= 0.0 && d <= 1.0)) return false;
    const float k = std::round(static_cast<float>(d) * 255.0f);
    if (static_cast<double>(k / 255.0f) != d) return false;
    out = static_cast<std::uint8_t>(k);
    return true;
}

// Unsigned is asked first because nlohmann also hands out unsigned values as signed integers,
// where a huge one would look negative. A number stored as floating point is not an integer here,
// even when whole.
bool isInt32(const Json& j) {
    if (const auto* u = j.get_ptr<const Json::number_unsigned_t*>()) return *u <= 0x7fffffffu;
    if (const auto* i = j.get_ptr<const Json::number_integer_t*>())
        return *i >= std::numeric_limits<std::int32_t>::min() && *i <= std::numeric_limits<std::int32_t>::max();
    return false;
}

template <class T>
void append(std::vector<std::uint8_t>& out, T v) {
    std::uint8_t b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    out.insert(out.end(), b, b + sizeof(T));
}

// The packed form of a list, or none when it doesn't pack without loss.
std::optional<Json> pack(const Json& list) {
    // Tries the forms in a fixed order: integers, floats, records of four as bytes, records of
    // four as floats. Eight small integers become 4 + 8 * 4 = 36 bytes.
    if (list.size() < kPackAtLeast) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    const bool numbers = std::all_of(list.begin(), list.end(), isNumber);
    if (numbers && std::all_of(list.begin(), list.end(), isInt32)) {
        bytes = packedHead(Packed::Int32);
        for (const Json& j : list) append(bytes, static_cast<std::int32_t>(j.get<long long>()));
        return Json::binary(std::move(bytes));
    }
    // Reached when at least one number is not a 32-bit integer. The whole list then goes as
    // floats, integers included, and a single value that fails exactFloat leaves it unpacked.
    if (numbers) {
        bytes = packedHead(Packed::Float32);
        for (const Json& j : list) {
            const double d = j.get<double>();
            if (!exactFloat(d)) return std::nullopt;
            append(bytes, static_cast<float>(d));
        }
        return Json::binary(std::move(bytes));
    }
    const bool records = std::all_of(list.begin(), list.end(), [](const Json& j) {
        return j.is_array() && j.size() == 4 && std::all_of(j.begin(), j.end(), isNumber);
    });
    if (!records) return std::nullopt;
    bytes = packedHead(Packed::Unorm8x4);
    // Bytes take 4 per record against 16 for floats, so they are tried first. One component that
    // is no exact k / 255, such as 0.5, drops the bytes gathered so far and the list starts again
    // as floats.
    bool asBytes = true;
    for (const Json& j : list) {
        for (const Json& v : j) {
            std::uint8_t b = 0;
            if (!exactByte(v.get<double>(), b)) asBytes = false;
            bytes.push_back(b);
        }
        if (!asBytes) break;
    }
    if (asBytes) return Json::binary(std::move(bytes));
    bytes = packedHead(Packed::Float32x4);
    for (const Json& j : list)
        for (const Json& v : j) {
            const double d = v.get<double>();
            if (!exactFloat(d)) return std::nullopt;
            append(bytes, static_cast<float>(d));
        }
    return Json::binary(std::move(bytes));
}

// A list is tried as a whole before its elements, so a list of eight colours becomes one block.
// Only if that fails is each element packed by itself. The input is left unchanged.
Json packed(const Json& doc) {
    if (doc.is_array()) {
        if (auto p = pack(doc)) return *p;
        Json out = Json::array();
        for (const Json& j : doc) out.push_back(packed(j));
        return out;
    }
    if (doc.is_object()) {
        Json out = Json::object();
        for (auto it = doc.begin(); it != doc.end(); ++it) out[it.key()] = packed(*it);
        return out;
    }
    return doc;
}

}  // namespace

// Accepts only a known kind, three zero bytes and a whole number of elements; 36 bytes of Int32
// hold (36 - 4) / 4 = 8. On success `out` points into the bytes owned by j, so it must not be used
// after j is changed or destroyed. On failure `out` is untouched.
bool packedList(const Json& j, PackedList& out) {
    if (!j.is_binary()) return false;
    const auto& bytes = j.get_binary();
    if (bytes.size() < kPackedHead || bytes[1] || bytes[2] || bytes[3]) return false;
    const auto kind = static_cast<Packed>(bytes[0]);
    const std::size_t size = elementBytes(kind);
    if (size == 0 || (bytes.size() - kPackedHead) % size != 0) return false;
    out = {kind, bytes.data() + kPackedHead, (bytes.size() - kPackedHead) / size, size};
    return true;
}

// Gives the exact integer, for lists of kind Int32 only. The index is not checked, so the caller
// must keep it below list.count.
std::int32_t packedInt(const PackedList& list, std::size_t i) {
    std::int32_t v;
    std::memcpy(&v, list.data + i * 4, 4);
    return v;
}

// Returns how many floats it wrote, 1 or 4, so `out` needs room for four unless the kind is known.
// Integers beyond 2^24 can be rounded here (16777217 becomes 16777216); packedInt keeps them
// exact.
int packedElement(const PackedList& list, std::size_t i, float* out) {
    const std::uint8_t* p = list.data + i * list.elementBytes;
    switch (list.kind) {
        case Packed::Int32: out[0] = static_cast<float>(packedInt(list, i)); return 1;
        case Packed::Float32: std::memcpy(out, p, 4); return 1;
        case Packed::Unorm8x4:
            for (int k = 0; k < 4; ++k) out[k] = static_cast<float>(p[k]) / 255.0f;
            return 4;
        case Packed::Float32x4: std::memcpy(out, p, 16); return 4;
    }
    return 0;
}

bool parseBinary(std::span<const std::uint8_t> bytes, Json& out, std::string& error) {
    // The size test has to come first, since the magic, version and length are all read from those
    // 12 bytes.
    if (bytes.size() < kHeaderBytes || std::memcmp(bytes.data(), kMagic, 4) != 0) {
        error = "not a binary document";
        return false;
    }
    const std::uint32_t version = readU32(bytes.data() + 4), length = readU32(bytes.data() + 8);
    if (version != kBinaryVersion) {
        error = "version " + std::to_string(version) + ", this game reads " + std::to_string(kBinaryVersion);
        return false;
    }
    if (bytes.size() > kMaxFileBytes) {
        error = "file is larger than " + std::to_string(kMaxFileBytes >> 20) + " MiB";
        return false;
    }
    // The stated length must match the rest of the file exactly: a 112-byte file has to say 100.
    // This catches a cut or extended file before any of the body is decoded.
    if (length != bytes.size() - kHeaderBytes) {
        error = length > bytes.size() - kHeaderBytes ? "truncated" : "longer than its header says";
        return false;
    }
    const auto body = bytes.subspan(kHeaderBytes);
    // The memory allowance grows with the body's size, so a small file can't expand into an
    // arbitrarily large tree.
    CborReader reader(body, kParsedBytesPerTextByte * body.size() + kParsedBytesSlack);
    if (!reader.document(out)) {
        error = reader.why();
        // Reading may stop halfway, so the partial tree is given up and the caller finds null
        // instead of half a document.
        release(out);
        out = nullptr;
        return false;
    }
    return true;
}

std::vector<std::uint8_t> toBinary(const Json& doc) {
    const std::vector<std::uint8_t> body = Json::to_cbor(packed(doc));
    std::vector<std::uint8_t> out(kMagic, kMagic + 4);
    putU32(out, kBinaryVersion);
    putU32(out, static_cast<std::uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

std::optional<std::vector<std::uint8_t>> binaryFromText(std::string_view text, std::string& error) {
    Json doc;
    if (!parse(text, doc, error)) return std::nullopt;
    auto bytes = toBinary(doc);
    release(doc);
    return bytes;
}

// Rebuilds ordinary lists from packed ones at every depth and returns a new tree. A binary value
// that packedList refuses is copied as it is.
Json unpacked(const Json& doc) {
    PackedList list;
    if (packedList(doc, list)) {
        Json out = Json::array();
        for (std::size_t i = 0; i < list.count; ++i) {
            float v[4];
            const int n = packedElement(list, i, v);
            // Integers are fetched again through packedInt, because the float in v may already
            // have been rounded.
            if (list.kind == Packed::Int32)
                out.push_back(packedInt(list, i));
            else if (n == 1) {
                out.push_back(tidy(v[0]));
            } else {
                out.push_back(Json::array({tidy(v[0]), tidy(v[1]), tidy(v[2]), tidy(v[3])}));
            }
        }
        return out;
    }
    if (doc.is_array() || doc.is_object()) {
        Json out = doc.is_array() ? Json::array() : Json::object();
        for (auto it = doc.begin(); it != doc.end(); ++it) {
            if (doc.is_array())
                out.push_back(unpacked(*it));
            else
                out[it.key()] = unpacked(*it);
        }
        return out;
    }
    return doc;
}

}  // namespace engine::json
