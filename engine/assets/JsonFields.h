#pragma once
// Internal to engine/assets: the JSON readers and writers of the Reflector field visitor.
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Reflect.h"

namespace engine::json {

using Json = nlohmann::ordered_json;
enum class Packed : std::uint8_t;
struct PackedList;

// Bounds on what a data file may ask us to build.
constexpr int kMaxDepth = 128;            // nesting of arrays and objects in one file
constexpr size_t kMaxListLength = 1u << 20;
constexpr size_t kMaxFileBytes = 64u << 20;
// The parsed tree may cost at most this many bytes per byte of text, plus the slack.
constexpr size_t kParsedBytesPerTextByte = 8;
constexpr size_t kParsedBytesSlack = 1u << 20;

// Parses text after checking its size and nesting; null result and `error` set on failure.
bool parse(std::string_view text, Json& out, std::string& error);
std::string dump(const Json& value);  // two-space indent

// Frees a tree leaves first. nlohmann frees a list or record by first moving all it holds onto a heap
// stack of its own, which for a large file costs more than reading it; emptied, each goes at once.
// Trees from parse() only (their depth is bounded).
void release(Json& tree);

// Releases a parsed tree when the reader is done with it, on every way out.
class ReleaseAtExit {
public:
    explicit ReleaseAtExit(Json& tree) : tree_(tree) {}
    ~ReleaseAtExit() { release(tree_); }
    ReleaseAtExit(const ReleaseAtExit&) = delete;
    ReleaseAtExit& operator=(const ReleaseAtExit&) = delete;

private:
    Json& tree_;
};

// A float written with the fewest digits that read back to the same float.
double tidy(float v);

// How a reader turns reference and asset entries into objects and assets.
struct Links {
    // {"$ref": id}: sets `out` (may stay null while only checking) or returns false with a reason.
    // `wantObject`: the entry must name a game object (scene-event targets).
    std::function<bool(int id, bool wantObject, Object*& out, std::string& error)> reference;
    // A path string: the asset or null with `error` set.
    std::function<std::shared_ptr<Asset>(const std::string& path, AssetType type, std::string& error)> asset;
    // {"$asset": k} and {"$external": k}: tables made by a writer.
    const std::vector<std::shared_ptr<Asset>>* assetTable = nullptr;
    const std::vector<Ref<Object>>* externals = nullptr;
};

// Reads fields from a JSON object. Absent fields are left as they are; the first mistyped field ends
// the read with an error naming its place.
class FieldReader final : public Reflector {
public:
    FieldReader(const Json& fields, const Links& links, std::string where);

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    // Makes a field that no visit asked for an error (a misspelt name would otherwise pass silently).
    // Records are checked as they end; finish() checks the top level.
    void rejectUnknownFields() { strict_ = true; }
    void finish();

    void value(std::string_view name, bool& v) override;
    void value(std::string_view name, int& v) override;
    void value(std::string_view name, float& v) override;
    void value(std::string_view name, std::string& v) override;
    void value(std::string_view name, Vec2& v) override;
    void value(std::string_view name, Vec3& v) override;
    void value(std::string_view name, Vec4& v) override;
    void value(std::string_view name, Quat& v) override;
    void value(std::string_view name, SceneEvent& v) override;
    void reference(std::string_view name, Object*& target) override;
    void asset(std::string_view name, std::shared_ptr<Asset>& a, AssetType type) override;
    int beginList(std::string_view name, int currentSize) override;
    void endList() override;
    bool beginRecord(std::string_view name) override;
    void endRecord() override;
    void reject(std::string_view name, std::string_view why) override;
    bool wholeList(std::string_view name, std::vector<int>& items) override;
    bool wholeList(std::string_view name, std::vector<Color>& items) override;

private:
    struct Frame {
        const Json* node;
        size_t next = 0;
        std::string name;
        // Members asked for, by their place in the node, when it is an object: a record is read as
        // often as a level holds vertex groups, so no names are kept.
        std::uint64_t taken = 0;
        std::vector<bool> takenBeyond64;
    };
    void checkTaken(const Frame& frame);
    static void markTaken(Frame& frame, size_t place);
    static bool wasTaken(const Frame& frame, size_t place);
    const Json* take(std::string_view name);  // null when absent or after an error
    // When the list being read is packed: true, and `out` gets the next element's numbers (`count`
    // of them, 0 past the end or after an error). False for any other list or record.
    bool takePacked(float* out, int& count);
    // The same for an integer, which only a packed list of integers holds; `got` tells whether it came.
    bool takePackedInt(std::string_view name, std::int32_t& out, bool& got);
    const PackedList* nextPacked(PackedList& list);  // the packed list being read, or null
    void fail(std::string_view name, std::string_view what);
    bool readFloats(std::string_view name, const Json& j, float* out, size_t n);
    bool readFour(std::string_view name, float* out);  // a Vec4 or Quat, packed or not
    // The packed list `name` of this kind, taken; null when absent, of another kind or not packed.
    const Json* packedNamed(std::string_view name, Packed kind, PackedList& list);
    bool readReference(std::string_view name, const Json& j, bool wantObject, Object*& out);
    std::string place(std::string_view name) const;

    const Links& links_;
    std::string where_;
    std::vector<Frame> stack_;
    std::string error_;
    bool strict_ = false;
};

// Writes fields into a JSON object. References to objects in `ids` become {"$ref": id}, others
// {"$external": k}; assets become {"$asset": k}. The tables grow as the writer meets new entries.
class FieldWriter final : public Reflector {
public:
    FieldWriter(Json& fields, std::function<int(const Object*)> idOf, std::vector<std::shared_ptr<Asset>>& assets,
                std::vector<Ref<Object>>& externals);

    void value(std::string_view name, bool& v) override;
    void value(std::string_view name, int& v) override;
    void value(std::string_view name, float& v) override;
    void value(std::string_view name, std::string& v) override;
    void value(std::string_view name, Vec2& v) override;
    void value(std::string_view name, Vec3& v) override;
    void value(std::string_view name, Vec4& v) override;
    void value(std::string_view name, Quat& v) override;
    void value(std::string_view name, SceneEvent& v) override;
    void reference(std::string_view name, Object*& target) override;
    void asset(std::string_view name, std::shared_ptr<Asset>& a, AssetType type) override;
    int beginList(std::string_view name, int currentSize) override;
    void endList() override;
    bool beginRecord(std::string_view name) override;
    void endRecord() override;

private:
    Json& put(std::string_view name, Json v);
    Json referenceEntry(Object* target);

    std::vector<Json*> stack_;
    std::function<int(const Object*)> idOf_;
    std::vector<std::shared_ptr<Asset>>& assets_;
    std::vector<Ref<Object>>& externals_;
};

// Replaces writer table entries by what a file can hold: {"$asset": k} by the asset's resource path
// (null when it has none), {"$external": k} by null. `warn` hears about each loss.
Json forFile(const Json& fields, const std::vector<std::shared_ptr<Asset>>& assets,
             const std::function<void(const std::string&)>& warn);

std::string_view assetTypeName(AssetType type);

}  // namespace engine::json
