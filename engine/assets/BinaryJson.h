#pragma once
// Templates and data assets in a binary form of their JSON, which loads without reading number text.
// A file is "FDOC", a 32-bit version and the 32-bit length of what follows (little-endian), then the
// document as CBOR. Long lists of numbers travel packed, as a CBOR byte string whose first byte says
// how (three zero bytes follow, so that the elements lie aligned): 32-bit integers, 32-bit floats, or four-number records (colours) as four bytes each (k / 255)
// or four 32-bit floats. A reader takes a packed list wherever it would take the list itself.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/JsonFields.h"

namespace engine::json {

constexpr std::uint32_t kBinaryVersion = 1;
constexpr std::string_view kBinaryTemplateExtension = ".template.bin";
constexpr std::string_view kBinaryDataExtension = ".asset.bin";

enum class Packed : std::uint8_t { Int32 = 1, Float32 = 2, Unorm8x4 = 3, Float32x4 = 4 };

// A packed list as the reader sees it.
struct PackedList {
    Packed kind = Packed::Int32;
    const std::uint8_t* data = nullptr;  // the first element
    std::size_t count = 0;
    std::size_t elementBytes = 0;
};

// False when `j` is not a byte string holding a packed list of a known kind and whole elements.
bool packedList(const Json& j, PackedList& out);
// Element `i` as floats: one for Int32 and Float32, four for the records; returns how many.
int packedElement(const PackedList& list, std::size_t i, float* out);
std::int32_t packedInt(const PackedList& list, std::size_t i);  // Int32 lists only

// Checks the header, the version, the size, nesting and the parsed size as json::parse does.
bool parseBinary(std::span<const std::uint8_t> bytes, Json& out, std::string& error);
// The binary form of a document; lists of at least a few numbers are packed where that keeps every
// value exactly.
std::vector<std::uint8_t> toBinary(const Json& doc);
// The binary form of JSON text; none with `error` set when the text doesn't parse.
std::optional<std::vector<std::uint8_t>> binaryFromText(std::string_view text, std::string& error);
// The document with every packed list written out as a list again (for text files and inspecting).
Json unpacked(const Json& doc);

}  // namespace engine::json
