/*
 * Turns JSON text into value trees within limits on size, depth and memory, and moves typed fields
 * in and out of such trees. parse() measures the text before building anything. FieldReader and
 * FieldWriter offer matching calls and keep a stack whose top is the object or list now open, so
 * each begin call that opens one needs its end call. A missing member leaves the caller's value as
 * it was, and the reader's first failure stops all later reads. Pointers are stored as "$ref",
 * "$external" and "$asset" entries, and forFile() turns the asset entries into resource paths.
 */
#include "engine/assets/JsonFields.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/assets/BinaryJson.h"
#include "engine/assets/PlainJson.h"
#include "engine/core/FloatText.h"
#include "engine/core/GameObject.h"

namespace engine::json {
namespace {

// What a text would cost as a parsed value, found in one pass before anything is built.
struct TextShape {
    int depth = 0;                // deepest nesting of arrays and objects
    std::size_t parsedBytes = 0;  // a rough price of the parsed tree
};

// What each character means to the price count outside strings.
enum CharKind : std::uint8_t { kScalar, kSeparator, kQuote, kOpenList, kOpenObject, kClose };

constexpr std::array<CharKind, 256> charKinds() {
    // Zero-initialised, which makes each character not named below a kScalar, as that is the first
    // enumerator.
    std::array<CharKind, 256> kinds{};
    for (unsigned char c : {',', ':', ' ', '\n', '\r', '\t'}) kinds[c] = kSeparator;
    kinds['"'] = kQuote;
    kinds['['] = kOpenList;
    kinds['{'] = kOpenObject;
    kinds[']'] = kClose;
    kinds['}'] = kClose;
    return kinds;
}

// Parsers are iterative, but deep values are still slow to free and dangerous to walk recursively,
// and small values cost far more parsed than as text ("{}" is two bytes and over a hundred in
// memory): measure both before building anything.
TextShape shapeOf(std::string_view text) {
    // Rough sizes of nlohmann values on a 64-bit build: an object with its map, an array with its
    // vector, any other value, and the overhead of a string or a key.
    constexpr std::size_t kObject = 128, kArray = 48, kValue = 16, kString = 32;
    static constexpr std::array<CharKind, 256> kinds = charKinds();
    TextShape shape;
    int depth = 0;
    bool inScalar = false;
    // Worked example: {"a":[1,2]} costs 128 for the object, 48 for the key, 48 for the list and 16
    // for each number, 256 in all; its 11 characters bring that to 267, at depth 2.
    for (size_t i = 0; i < text.size(); ++i) {
        // The cast matters where char is signed: bytes from 0x80 up would otherwise index the
        // table with a negative number.
        const CharKind kind = kinds[static_cast<unsigned char>(text[i])];
        if (kind == kScalar) {
            // Only the first character of a run is charged, so 12345 or true counts as one value.
            if (!inScalar) shape.parsedBytes += kValue;
            inScalar = true;
            continue;
        }
        inScalar = false;
        switch (kind) {
            case kQuote:
                shape.parsedBytes += kString + kValue;
                // Skip the string: an escape takes the character after it along.
                for (++i; i < text.size() && text[i] != '"'; ++i)
                    if (text[i] == '\\') ++i;
                break;
            case kOpenList:
            case kOpenObject:
                shape.parsedBytes += kind == kOpenObject ? kObject : kArray;
                // Counts the level being opened before comparing, so a lone [] has depth 1.
                shape.depth = std::max(shape.depth, ++depth);
                break;
            // Brackets aren't matched by kind here; the pass only measures, and the parsers judge
            // the syntax.
            case kClose: --depth; break;
            default: break;
        }
    }
    shape.parsedBytes += text.size();  // the characters of strings and keys, at most
    return shape;
}

// Words for error messages, phrased to follow "found" or "not".
const char* kindOf(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return "a bool";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned: return "an integer";
        case Json::value_t::number_float: return "a number";
        case Json::value_t::string: return "a string";
        case Json::value_t::array: return "a list";
        case Json::value_t::object: return "an object";
        case Json::value_t::binary: return "a packed list";
        default: return "something else";
    }
}

// Numbers read straight from the value: the long lists of a level are read twice on each load.
bool toFloat(const Json& j, float& out) {
    double d = 0;
    // Unsigned is tried before signed because nlohmann also hands out a signed pointer for
    // unsigned values, and a very large one would then read as negative.
    if (const auto* f = j.get_ptr<const Json::number_float_t*>())
        d = *f;
    else if (const auto* u = j.get_ptr<const Json::number_unsigned_t*>())
        d = static_cast<double>(*u);
    else if (const auto* i = j.get_ptr<const Json::number_integer_t*>())
        d = static_cast<double>(*i);
    else
        return false;
    // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
    // It also has to precede the cast, since a double beyond float's range has no defined float
    // result.
    if (!(d >= -std::numeric_limits<float>::max() && d <= std::numeric_limits<float>::max())) return false;
    out = static_cast<float>(d);
    return true;
}

// The tag must be the only member: {"$ref": 3, "x": 1} is an ordinary object, not a reference.
bool isTag(const Json& j, const char* key) { return j.is_object() && j.size() == 1 && j.contains(key); }

// Call only after isTag() has confirmed the key, since the const lookup needs it to exist. For a
// table of 3 entries 0 to 2 pass, while 3, -1 and 1.0 are refused and `out` stays unset.
bool tagIndex(const Json& j, const char* key, size_t size, size_t& out) {
    const Json& k = j[key];
    if (!k.is_number_integer() || k.get<long long>() < 0 || static_cast<size_t>(k.get<long long>()) >= size)
        return false;
    out = static_cast<size_t>(k.get<long long>());
    return true;
}

}  // namespace

// The checks run from cheap to dear: the length, then one pass over the text, then the real parse.
// On failure `error` holds the reason.
bool parse(std::string_view text, Json& out, std::string& error) {
    if (text.size() > kMaxFileBytes) {
        error = "file is larger than " + std::to_string(kMaxFileBytes >> 20) + " MiB";
        return false;
    }
    const TextShape shape = shapeOf(text);
    if (shape.depth > kMaxDepth) {
        error = "nesting deeper than " + std::to_string(kMaxDepth) + " levels";
        return false;
    }
    // The allowance grows with the text, and the fixed slack keeps short files made of a few tiny
    // values from being refused.
    if (shape.parsedBytes > kParsedBytesPerTextByte * text.size() + kParsedBytesSlack) {
        error = "too many small values for the size of the file";
        return false;
    }
    // Most files take the quick reader; nlohmann reads the rest and words every error.
    if (parsePlainJson(text, out)) return true;
    try {
        // Reads the text again from the start and replaces whatever the quick reader may have left
        // in `out`.
        out = Json::parse(text.begin(), text.end());
    } catch (const Json::exception& e) {
        error = std::string("malformed JSON: ") + e.what();
        return false;
    }
    return true;
}

// Empties children before their parent, so each clear() meets only containers that are already
// empty. The recursion goes as deep as the tree, which parse() holds to kMaxDepth for trees it
// built. The root remains as an empty list or object.
void release(Json& tree) {
    if (tree.is_array()) {
        auto& items = tree.get_ref<Json::array_t&>();
        for (Json& item : items) release(item);
        items.clear();
    } else if (tree.is_object()) {
        auto& members = tree.get_ref<Json::object_t&>();
        for (auto& member : members) release(member.second);
        members.clear();
    }
}

// Bytes that are not valid UTF-8 come out as the replacement character; nlohmann's default handler
// would throw on them.
std::string dump(const Json& value) { return value.dump(2, ' ', false, Json::error_handler_t::replace); }

double tidy(float v) {
    // A float widened directly shows its rounding: 0.1f would be written as 0.10000000149011612.
    // The double read back from the text "0.1" is written as 0.1.
    return std::strtod(shortestText(v).c_str(), nullptr);
}

std::string_view assetTypeName(AssetType type) {
    switch (type) {
        case AssetType::Mesh: return "Mesh";
        case AssetType::Texture: return "Texture";
        case AssetType::Material: return "Material";
        case AssetType::Text: return "Text";
        case AssetType::Data: return "Data";
        case AssetType::Template: return "Template";
        case AssetType::AudioClip: return "AudioClip";
        case AssetType::Sprite: return "Sprite";
        case AssetType::AnimatorController: return "AnimatorController";
    }
    // Reached only by a value outside the cases above.
    return "Asset";
}

// ---- reader ----

FieldReader::FieldReader(const Json& fields, const Links& links, std::string where)
    : links_(links), where_(std::move(where)) {
    if (fields.is_null()) {
        // Null counts as an object without members, so every field keeps its value. It is static
        // because the frame stores a pointer, which must stay valid as long as the reader.
        static const Json empty = Json::object();
        stack_.push_back({&empty, 0, {}, 0, {}});
    } else if (!fields.is_object()) {
        // No frame is pushed here; the reading calls test for an empty stack or a set error before
        // they touch the top frame.
        error_ = where_ + ": fields must be an object, not " + kindOf(fields);
    } else {
        // Only the address is kept, so `fields` has to outlive the reader and stay unchanged while
        // it is being read.
        stack_.push_back({&fields, 0, {}, 0, {}});
    }
}

// Builds the path shown in errors from the open frames plus `name`. With where_ "A", a list
// "points" whose third element is an open record, and a failing field "x", the result is
// "A.points[2].x".
std::string FieldReader::place(std::string_view name) const {
    std::string p = where_;
    for (size_t i = 1; i <= stack_.size(); ++i) {
        const Frame& parent = stack_[i - 1];
        const std::string_view n = i < stack_.size() ? std::string_view(stack_[i].name) : name;
        // `next` has already moved past the element being read, hence the minus one; before the
        // first element it is 0 and index 0 is shown.
        if (parent.node->is_array() || parent.node->is_binary())
            p += "[" + std::to_string(parent.next ? parent.next - 1 : 0) + "]";
        else if (!n.empty())
            p += "." + std::string(n);
    }
    return p;
}

void FieldReader::fail(std::string_view name, std::string_view what) {
    // The first error wins, since later ones would often be mere consequences of it.
    if (error_.empty()) error_ = place(name) + ": " + std::string(what);
}

// Hands out the next value to read, or null when the caller should keep what it has. In an object
// the value is found by name; in a list the name is ignored and each call moves on by one, with
// null past the end.
const Json* FieldReader::take(std::string_view name) {
    if (!error_.empty() || stack_.empty()) return nullptr;
    Frame& f = stack_.back();
    // The readers that understand packed lists look at them before calling take(), so only a type
    // that has no packed form gets here.
    if (f.node->is_binary()) {
        fail(name, "expected a number, as the list is packed");
        return nullptr;
    }
    if (f.node->is_array()) {
        if (f.next >= f.node->size()) return nullptr;
        return &(*f.node)[f.next++];
    }
    if (!f.node->is_object()) return nullptr;
    const auto& members = f.node->get_ref<const Json::object_t&>();
    auto it = members.begin();
    while (it != members.end() && std::string_view(it->first) != name) ++it;
    if (it == members.end()) return nullptr;
    // Remembers the member's position, which checkTaken() later compares against all members.
    if (strict_) markTaken(f, static_cast<size_t>(it - members.begin()));
    return &it->second;
}

// Null means nothing can be read: an earlier error, a list that can't be decoded, or no elements
// left. It doesn't advance, and callers must have checked that the stack isn't empty.
const PackedList* FieldReader::nextPacked(PackedList& list) {
    if (!error_.empty() || !packedList(*stack_.back().node, list) || stack_.back().next >= list.count) return nullptr;
    return &list;
}

// The result tells whether the open list is packed, not whether a value was read; `count` tells
// that. Callers must stop on true even with a count of 0, because going on to take() would raise
// an error for a list that has merely ended.
bool FieldReader::takePacked(float* out, int& count) {
    count = 0;
    if (stack_.empty() || !stack_.back().node->is_binary()) return false;
    PackedList list;
    if (nextPacked(list)) count = packedElement(list, stack_.back().next++, out);
    return true;
}

// As with takePacked(), true means the call is dealt with, and `got` says whether `out` was set.
bool FieldReader::takePackedInt(std::string_view name, std::int32_t& out, bool& got) {
    got = false;
    if (stack_.empty() || !stack_.back().node->is_binary()) return false;
    PackedList list;
    if (!nextPacked(list)) return true;
    // Packed floats or colours are refused rather than rounded to integers.
    if (list.kind != Packed::Int32) {
        fail(name, "expected an integer, found a number");
        return true;
    }
    out = packedInt(list, stack_.back().next++);
    got = true;
    return true;
}

// Looks at a member without consuming it. A null result reports no error and, unless one was
// already set, leaves the member untaken, so it can still be read through beginList(), which also
// words the error for a list that is too long.
const Json* FieldReader::packedNamed(std::string_view name, Packed kind, PackedList& list) {
    // Only a named member can be looked at before it is taken; list elements go one by one.
    if (!error_.empty() || stack_.empty() || !stack_.back().node->is_object()) return nullptr;
    const auto& members = stack_.back().node->get_ref<const Json::object_t&>();
    auto it = members.begin();
    while (it != members.end() && std::string_view(it->first) != name) ++it;
    if (it == members.end() || !packedList(it->second, list) || list.kind != kind || list.count > kMaxListLength)
        return nullptr;
    // Taken only now that the list is known to fit, so strict mode counts the member as read.
    return take(name);
}

// Copies a packed integer list in one go. False leaves `items` alone and means the list has to be
// read element by element.
bool FieldReader::wholeList(std::string_view name, std::vector<int>& items) {
    PackedList list;
    if (!packedNamed(name, Packed::Int32, list)) return false;
    // The elements start four bytes into the heap block, so they are aligned as integers.
    const auto* first = reinterpret_cast<const std::int32_t*>(list.data);
    items.assign(first, first + list.count);
    return true;
}

bool FieldReader::wholeList(std::string_view name, std::vector<Color>& items) {
    PackedList list;
    if (!packedNamed(name, Packed::Unorm8x4, list)) return false;
    items.resize(list.count);
    for (std::size_t i = 0; i < list.count; ++i) {
        // Four bytes make one colour, each mapped from 0..255 to 0..1; a byte of 51 becomes 0.2.
        const std::uint8_t* p = list.data + 4 * i;
        items[i] = Color(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f);
    }
    return true;
}

// The first 64 members share one integer, so common records need no allocation; positions after
// that go to a vector grown on demand.
void FieldReader::markTaken(Frame& frame, size_t place) {
    if (place < 64) {
        frame.taken |= std::uint64_t(1) << place;
        return;
    }
    // Position 70 is kept at index 6, so the vector must hold at least 70 - 63 = 7 entries.
    if (frame.takenBeyond64.size() <= place - 64) frame.takenBeyond64.resize(place - 63);
    frame.takenBeyond64[place - 64] = true;
}

bool FieldReader::wasTaken(const Frame& frame, size_t place) {
    if (place < 64) return (frame.taken >> place) & 1;
    // A position past the end of the vector was never marked, as it only grows up to the highest
    // one taken.
    return place - 64 < frame.takenBeyond64.size() && frame.takenBeyond64[place - 64];
}

void FieldReader::checkTaken(const Frame& frame) {
    // After an error the remaining fields were skipped, not unknown, so nothing is checked then.
    if (!strict_ || !error_.empty() || !frame.node->is_object()) return;
    const auto& members = frame.node->get_ref<const Json::object_t&>();
    size_t place = 0;
    // Reports the first leftover member. The frame must still be on top of the stack for the path
    // in the message to be right.
    for (auto it = members.begin(); it != members.end(); ++it, ++place)
        if (!wasTaken(frame, place)) return fail(it->first, "unknown field");
}

void FieldReader::finish() {
    // Checks the outermost object only, and only when all lists and records are closed; inner
    // records are checked by endRecord().
    if (stack_.size() == 1) checkTaken(stack_.front());
}

// Lets code outside the reader refuse a value it has read, under the same rule that the first
// error stays.
void FieldReader::reject(std::string_view name, std::string_view why) { fail(name, why); }

void FieldReader::value(std::string_view name, bool& v) {
    const Json* j = take(name);
    if (!j) return;
    if (!j->is_boolean()) return fail(name, std::string("expected a bool, found ") + kindOf(*j));
    v = j->get<bool>();
}

void FieldReader::value(std::string_view name, int& v) {
    std::int32_t packed = 0;
    bool got = false;
    if (takePackedInt(name, packed, got)) {
        if (got) v = packed;
        return;
    }
    const Json* j = take(name);
    if (!j) return;
    if (!j->is_number_integer()) return fail(name, std::string("expected an integer, found ") + kindOf(*j));
    // Checked as unsigned first, so that 3000000000 is compared at its full size and refused
    // instead of being cut down to an int.
    if (const auto* u = j->get_ptr<const Json::number_unsigned_t*>()) {
        if (*u > static_cast<Json::number_unsigned_t>(std::numeric_limits<int>::max()))
            return fail(name, "integer out of range");
        v = static_cast<int>(*u);
        return;
    }
    // Can't be null: the value is known to be an integer by now.
    const Json::number_integer_t n = *j->get_ptr<const Json::number_integer_t*>();
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) return fail(name, "integer out of range");
    v = static_cast<int>(n);
}

void FieldReader::value(std::string_view name, float& v) {
    // Room for four, since an element of a packed colour list fills all of them even though one
    // float is wanted here.
    float packed[4];
    int count = 0;
    if (takePacked(packed, count)) {
        if (count == 1) v = packed[0];
        if (count == 4) fail(name, "expected a float, found a list of 4 numbers");
        return;
    }
    const Json* j = take(name);
    if (!j) return;
    float f = 0;
    if (!toFloat(*j, f)) return fail(name, std::string("expected a float, found ") + kindOf(*j));
    v = f;
}

void FieldReader::value(std::string_view name, std::string& v) {
    const Json* j = take(name);
    if (!j) return;
    if (!j->is_string()) return fail(name, std::string("expected a string, found ") + kindOf(*j));
    v = j->get<std::string>();
}

bool FieldReader::readFloats(std::string_view name, const Json& j, float* out, size_t n) {
    if (!j.is_array() || j.size() != n) {
        fail(name, "expected a list of " + std::to_string(n) + " numbers, found " + kindOf(j));
        return false;
    }
    // Gathered aside first, so a bad third number doesn't leave `out` half changed. The buffer
    // limits `n` to 4.
    float tmp[4];
    for (size_t i = 0; i < n; ++i) {
        if (!toFloat(j[i], tmp[i])) {
            fail(name, "expected a list of " + std::to_string(n) + " floats");
            return false;
        }
    }
    for (size_t i = 0; i < n; ++i) out[i] = tmp[i];
    return true;
}

void FieldReader::value(std::string_view name, Vec2& v) {
    // The components are filled as an array starting at x, so they must lie side by side in
    // declaration order.
    if (const Json* j = take(name)) readFloats(name, *j, &v.x, 2);
}
void FieldReader::value(std::string_view name, Vec3& v) {
    if (const Json* j = take(name)) readFloats(name, *j, &v.x, 3);
}
// Reads four numbers from a packed element or a plain list. False means `out` was not written,
// either because nothing was there or because an error was recorded.
bool FieldReader::readFour(std::string_view name, float* out) {
    float packed[4];
    int count = 0;
    if (takePacked(packed, count)) {
        if (count == 1) fail(name, "expected a list of 4 numbers, found a number");
        if (count != 4) return false;
        for (int i = 0; i < 4; ++i) out[i] = packed[i];
        return true;
    }
    const Json* j = take(name);
    return j && readFloats(name, *j, out, 4);
}

void FieldReader::value(std::string_view name, Vec4& v) { readFour(name, &v.x); }
void FieldReader::value(std::string_view name, Quat& v) {
    float xyzw[4];
    // The file holds x, y, z, w while the constructor wants w first: [0, 0, 0, 1] becomes Quat(1,
    // 0, 0, 0).
    if (readFour(name, xyzw)) v = Quat(xyzw[3], xyzw[0], xyzw[1], xyzw[2]);
}

// Resolves null, {"$external": index} or {"$ref": id} to a pointer. True with a null `out` is a
// valid result, namely a reference to nothing; false means an error was recorded.
bool FieldReader::readReference(std::string_view name, const Json& j, bool wantObject, Object*& out) {
    out = nullptr;
    if (j.is_null()) return true;
    size_t k = 0;
    if (isTag(j, "$external")) {
        if (!links_.externals || !tagIndex(j, "$external", links_.externals->size(), k)) {
            fail(name, "external reference out of range");
            return false;
        }
        out = (*links_.externals)[k].get();
        // An external of another kind becomes null without an error, which keeps the cast to
        // GameObject in the event reader valid.
        if (wantObject && out && !dynamic_cast<GameObject*>(out)) out = nullptr;
        return true;
    }
    if (!isTag(j, "$ref") || !j["$ref"].is_number_integer()) {
        fail(name, std::string("expected a reference {\"$ref\": id} or null, found ") + kindOf(j));
        return false;
    }
    if (!links_.reference) {
        fail(name, "references to objects are not allowed here");
        return false;
    }
    const long long id = j["$ref"].get<long long>();
    std::string why;
    // The range test comes first in the condition, so the cast to int only happens for ids that
    // fit.
    if (id < std::numeric_limits<int>::min() || id > std::numeric_limits<int>::max() ||
        !links_.reference(static_cast<int>(id), wantObject, out, why)) {
        fail(name, why.empty() ? "reference to nothing" : why);
        return false;
    }
    return true;
}

void FieldReader::value(std::string_view name, SceneEvent& v) {
    const Json* j = take(name);
    if (!j) return;
    if (!j->is_array()) return fail(name, std::string("expected a list of calls, found ") + kindOf(*j));
    if (j->size() > kMaxListLength) return fail(name, "too many calls");
    // Collected separately and moved in at the end, so a faulty call leaves the event's old list
    // intact.
    std::vector<SceneEvent::Call> calls;
    for (const Json& c : *j) {
        if (!c.is_object() || !c.contains("method") || !c["method"].is_string())
            return fail(name, "a call needs a \"method\" string");
        Object* target = nullptr;
        // A missing target is allowed and stays null; on a failed one readReference() has already
        // recorded the error.
        if (c.contains("target") && !readReference(name, c["target"], true, target)) return;
        calls.push_back({Ref<GameObject>(static_cast<GameObject*>(target)), c["method"].get<std::string>()});
    }
    v.calls = std::move(calls);
}

void FieldReader::reference(std::string_view name, Object*& target) {
    const Json* j = take(name);
    if (!j) return;
    Object* out = nullptr;
    // An explicit null clears the target, while a missing field leaves it as it was.
    if (readReference(name, *j, false, out)) target = out;
}

// Accepts three forms: null clears the pointer, {"$asset": index} picks from the asset table, and
// a string is a resource path handed to the links' resolver.
void FieldReader::asset(std::string_view name, std::shared_ptr<Asset>& a, AssetType type) {
    const Json* j = take(name);
    if (!j) return;
    if (j->is_null()) {
        a.reset();
        return;
    }
    if (isTag(*j, "$asset")) {
        size_t k = 0;
        if (!links_.assetTable || !tagIndex(*j, "$asset", links_.assetTable->size(), k))
            return fail(name, "asset entry out of range");
        const auto& found = (*links_.assetTable)[k];
        // An empty table entry passes the type check and sets the field to null.
        if (found && found->assetType() != type) return fail(name, "asset of the wrong type");
        a = found;
        return;
    }
    if (!j->is_string())
        return fail(name, std::string("expected a resource path or null, found ") + kindOf(*j));
    if (!links_.asset) return fail(name, "assets can't be resolved here");
    std::string why;
    auto loaded = links_.asset(j->get<std::string>(), type, why);
    if (!loaded)
        return fail(name, why.empty() ? std::string(assetTypeName(type)) + " '" + j->get<std::string>() + "' not found"
                                      : why);
    a = std::move(loaded);
}

// Opens a list and returns its length, or -1 when it is absent or wrong. With -1 no frame was
// pushed, so endList() must not follow, or it would close the enclosing frame; an empty list
// returns 0 and does need it.
int FieldReader::beginList(std::string_view name, int currentSize) {
    const Json* j = take(name);
    if (!j) return -1;
    if (j->is_binary()) {
        PackedList list;
        if (!packedList(*j, list)) {
            fail(name, "a packed list of an unknown kind or with a partial element");
            return -1;
        }
        // The limit also keeps the count within what the int result can hold.
        if (list.count > kMaxListLength) {
            fail(name, "list longer than " + std::to_string(kMaxListLength));
            return -1;
        }
        stack_.push_back({j, 0, std::string(name), 0, {}});
        return static_cast<int>(list.count);
    }
    if (!j->is_array()) {
        fail(name, std::string("expected a list, found ") + kindOf(*j));
        return -1;
    }
    if (j->size() > kMaxListLength) {
        fail(name, "list longer than " + std::to_string(kMaxListLength));
        return -1;
    }
    stack_.push_back({j, 0, std::string(name), 0, {}});
    return static_cast<int>(j->size());
}

void FieldReader::endList() {
    // The outermost frame stays, whatever the number of end calls.
    if (stack_.size() > 1) stack_.pop_back();
}

// False means no record was opened, and endRecord() must then be left out.
bool FieldReader::beginRecord(std::string_view name) {
    const Json* j = take(name);
    if (!j) return false;
    if (!j->is_object()) {
        fail(name, std::string("expected a record, found ") + kindOf(*j));
        return false;
    }
    stack_.push_back({j, 0, std::string(name), 0, {}});
    return true;
}

void FieldReader::endRecord() {
    if (stack_.size() <= 1) return;
    // Checked before the pop, as the error path is built from the frames still on the stack.
    checkTaken(stack_.back());
    stack_.pop_back();
}

// ---- writer ----

FieldWriter::FieldWriter(Json& fields, std::function<int(const Object*)> idOf,
                         std::vector<std::shared_ptr<Asset>>& assets, std::vector<Ref<Object>>& externals)
    : idOf_(std::move(idOf)), assets_(assets), externals_(externals) {
    // Anything but an object is replaced; an existing object keeps its members, and fields of the
    // same name are overwritten.
    if (!fields.is_object()) fields = Json::object();
    stack_.push_back(&fields);
}

// Appends to an open list, where the name is ignored, or sets a member of an open object. The
// returned reference becomes the next stack entry in the begin calls. It holds while that entry is
// open because all writes go to the top, so the parent can't grow and move its elements until the
// child is closed.
Json& FieldWriter::put(std::string_view name, Json v) {
    Json& top = *stack_.back();
    if (top.is_array()) {
        top.push_back(std::move(v));
        return top.back();
    }
    Json& slot = top[std::string(name)];
    slot = std::move(v);
    return slot;
}

void FieldWriter::value(std::string_view name, bool& v) { put(name, v); }
void FieldWriter::value(std::string_view name, int& v) { put(name, v); }
void FieldWriter::value(std::string_view name, float& v) { put(name, tidy(v)); }
void FieldWriter::value(std::string_view name, std::string& v) { put(name, v); }
void FieldWriter::value(std::string_view name, Vec2& v) { put(name, Json::array({tidy(v.x), tidy(v.y)})); }
void FieldWriter::value(std::string_view name, Vec3& v) {
    put(name, Json::array({tidy(v.x), tidy(v.y), tidy(v.z)}));
}
void FieldWriter::value(std::string_view name, Vec4& v) {
    put(name, Json::array({tidy(v.x), tidy(v.y), tidy(v.z), tidy(v.w)}));
}
void FieldWriter::value(std::string_view name, Quat& v) {
    // Written x, y, z, w, the order readFour() hands back to the Quat reader.
    put(name, Json::array({tidy(v.x), tidy(v.y), tidy(v.z), tidy(v.w)}));
}

// Objects with an id of 0 or more become "$ref". The others go into the externals table, where the
// same target reuses its entry; a null or dead target is written as null.
Json FieldWriter::referenceEntry(Object* target) {
    if (!target || !target->alive()) return nullptr;
    const int id = idOf_ ? idOf_(target) : -1;
    if (id >= 0) return Json{{"$ref", id}};
    for (size_t k = 0; k < externals_.size(); ++k)
        if (externals_[k].get() == target) return Json{{"$external", k}};
    externals_.emplace_back(target);
    // The new entry is the last one: with two externals already there, the size is now 3 and the
    // index 2.
    return Json{{"$external", externals_.size() - 1}};
}

void FieldWriter::value(std::string_view name, SceneEvent& v) {
    Json calls = Json::array();
    for (const SceneEvent::Call& c : v.calls)
        calls.push_back(Json{{"target", referenceEntry(c.target.get())}, {"method", c.method}});
    put(name, std::move(calls));
}

void FieldWriter::reference(std::string_view name, Object*& target) { put(name, referenceEntry(target)); }

void FieldWriter::asset(std::string_view name, std::shared_ptr<Asset>& a, AssetType type) {
    if (!a) {
        put(name, nullptr);
        return;
    }
    // Compared by pointer, so an asset shared by several fields gets one table entry and is shared
    // again after reading.
    for (size_t k = 0; k < assets_.size(); ++k)
        if (assets_[k] == a) {
            put(name, Json{{"$asset", k}});
            return;
        }
    assets_.push_back(a);
    put(name, Json{{"$asset", assets_.size() - 1}});
}

int FieldWriter::beginList(std::string_view name, int currentSize) {
    stack_.push_back(&put(name, Json::array()));
    // Echoes the caller's size, as the writer has no length of its own to impose; that many values
    // are expected before endList().
    return currentSize;
}

void FieldWriter::endList() {
    if (stack_.size() > 1) stack_.pop_back();
}

bool FieldWriter::beginRecord(std::string_view name) {
    stack_.push_back(&put(name, Json::object()));
    return true;
}

void FieldWriter::endRecord() {
    if (stack_.size() > 1) stack_.pop_back();
}

// Rewrites a field tree recursively into its file form, leaving the input as it is. "$ref" entries
// pass through unchanged, since ids keep their meaning within the tree. `warn` is called without a
// test, so it must hold a function.
Json forFile(const Json& fields, const std::vector<std::shared_ptr<Asset>>& assets,
             const std::function<void(const std::string&)>& warn) {
    if (isTag(fields, "$asset")) {
        size_t k = 0;
        // An index outside the table or an empty entry becomes null without a warning.
        if (!tagIndex(fields, "$asset", assets.size(), k) || !assets[k]) return nullptr;
        if (assets[k]->resourcePath.empty()) {
            warn("asset '" + assets[k]->name + "' was made in code and has no resource path; written as null");
            return nullptr;
        }
        return assets[k]->resourcePath;
    }
    if (isTag(fields, "$external")) {
        warn("reference to an object outside the tree written as null");
        return nullptr;
    }
    // Packed lists exist only in memory trees here; the file form gets them spelled out as
    // ordinary values.
    if (fields.is_binary()) return unpacked(fields);
    if (fields.is_array() || fields.is_object()) {
        // The container is created with its type up front, so an empty list or object stays [] or
        // {} and doesn't turn into null.
        Json out = fields.is_array() ? Json::array() : Json::object();
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            if (fields.is_array())
                out.push_back(forFile(*it, assets, warn));
            else
                out[it.key()] = forFile(*it, assets, warn);
        }
        return out;
    }
    return fields;
}

}  // namespace engine::json
