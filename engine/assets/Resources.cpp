/*
 * Turns a resource path into a loaded asset: finds the file in one of a scope's sources, reads it,
 * hands the bytes to the loader registered for the type and caches the result by type and path.
 * The static Resources calls check the path and then work on one root scope, which searches the
 * root folder before the mounted sources. A loader gets a context bound to the calling scope, so
 * the files and assets it asks for come from the same sources and pass the same checks. The loader
 * table, the list of live scopes and the set of files being loaded are shared between scopes and
 * used without a lock, so loads must not overlap.
 */
#include "engine/assets/Resources.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <system_error>

#include "engine/assets/AssetScope.h"
#include "engine/assets/BuiltinLoaders.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

// A file of exactly this size is still read, since the test is "larger than". The bound also keeps
// the cast to size_t in read() from losing bits.
constexpr std::uintmax_t kMaxResourceFileBytes = 256u << 20;

struct LoaderEntry {
    std::vector<std::string> extensions;
    AssetLoader loader;
};

// Built on the first call, so a setLoader call made during static initialization still finds the
// built-in entries in place.
std::map<AssetType, LoaderEntry>& loaders() {
    static std::map<AssetType, LoaderEntry> table = {
        {AssetType::Template, {{".template.bin", ".template.json"}, loadTemplateAsset}},
        {AssetType::Data, {{".asset.bin", ".asset.json"}, loadDataAsset}},
        {AssetType::Material, {{".material.json"}, loadMaterialAsset}},
        {AssetType::Mesh, {{".mesh", ".glb", ".gltf"}, loadMeshAsset}},
        {AssetType::Texture, {{".png"}, loadTextureAsset}},
        {AssetType::Text, {{".txt", ".csv", ".json", ".bytes"}, loadTextAsset}},
    };
    return table;
}

// The length test must come first: for a path shorter than the suffix the subtraction would wrap
// around and substr would throw.
bool endsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

std::string lastComponent(std::string_view path) {
    const size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

class FolderSource final : public ResourceSource {
public:
    std::filesystem::path root;

    bool contains(const std::string& file) const override {
        std::error_code ec;
        // An unset root holds nothing. Without this test an empty root would make `file` relative
        // to the working directory.
        return !root.empty() && std::filesystem::is_regular_file(root / file, ec);
    }
    std::optional<std::vector<std::uint8_t>> read(const std::string& file) const override {
        const auto full = root / file;
        std::error_code ec;
        // The size is asked before the buffer is allocated, so an oversized file costs no memory.
        // The error_code form turns a vanished file into a null result instead of an exception.
        const auto size = std::filesystem::file_size(full, ec);
        if (ec) return std::nullopt;
        if (size > kMaxResourceFileBytes) {
            Log::error("Resource file '" + file + "' is larger than 256 MiB; refused");
            return std::nullopt;
        }
        std::ifstream in(full, std::ios::binary);
        std::vector<std::uint8_t> bytes(static_cast<size_t>(size));
        // read() fails when fewer bytes arrive than were asked for, so this also catches a file
        // that couldn't be opened or that shrank after its size was taken.
        if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
            Log::error("Resource file '" + file + "' couldn't be read");
            return std::nullopt;
        }
        return bytes;
    }
    std::string describe() const override { return "resource folder " + root.string(); }
};

class RootScope final : public AssetScope {
public:
    FolderSource folder;
    // Shared ownership keeps a source alive while it is mounted, even if whoever mounted it lets
    // go.
    std::vector<std::shared_ptr<const ResourceSource>> mounted;

    std::vector<const ResourceSource*> sources() const override {
        // The folder comes first, so a loose file hides a mounted one of the same name. The
        // pointers are borrowed and hold only until `mounted` changes.
        std::vector<const ResourceSource*> out{&folder};
        for (const auto& m : mounted) out.push_back(m.get());
        return out;
    }
};

RootScope& rootScope() {
    static RootScope scope;
    return scope;
}

// Never freed: archives released at exit still unregister themselves from it.
std::vector<AssetScope*>& liveScopes() {
    static auto* scopes = new std::vector<AssetScope*>;
    return *scopes;
}

// Files being loaded right now, so that an asset that (through others) needs itself is caught.
std::set<std::string>& loadingNow() {
    static std::set<std::string> files;
    return files;
}

// Lives on the stack of AssetScope::load and refers to that scope, so a loader must not keep it
// after returning.
class ScopeContext final : public AssetLoadContext {
public:
    ScopeContext(AssetScope& scope, std::string path, std::string file, std::vector<std::uint8_t> bytes)
        : scope_(scope) {
        path_ = std::move(path);
        file_ = std::move(file);
        bytes_ = std::move(bytes);
    }

    std::optional<std::vector<std::uint8_t>> readFile(std::string_view file) override {
        std::string why;
        // The name usually comes from inside a loaded file, so it gets the same check as a path
        // passed to Resources.
        if (!isSafeResourcePath(file, &why)) {
            Log::error("'" + file_ + "' names the file '" + std::string(file) + "', which is refused: " + why);
            return std::nullopt;
        }
        const std::string name(file);
        // The first source that has the file decides: if its read fails, later sources aren't
        // tried.
        for (const ResourceSource* s : scope_.sources())
            if (s->contains(name)) return s->read(name);
        Log::error("'" + file_ + "' needs the file '" + name + "', which is missing");
        return std::nullopt;
    }

    std::shared_ptr<Asset> load(std::string_view path, AssetType type) override {
        std::string why;
        if (!isSafeResourcePath(path, &why)) {
            Log::error("'" + file_ + "' names the asset '" + std::string(path) + "', which is refused: " + why);
            return nullptr;
        }
        // Going back through the scope gives nested assets the same cache and the same cycle check
        // as the outer one.
        return scope_.load(path, type);
    }

    bool reserveDecoded(std::size_t bytes) override { return scope_.reserveDecoded(bytes); }

private:
    AssetScope& scope_;
};

}  // namespace

bool isSafeResourcePath(std::string_view path, std::string* why) {
    auto refuse = [why](const char* reason) {
        if (why) *why = reason;
        return false;
    };
    if (path.empty()) return refuse("empty path");
    if (path.size() > 1024) return refuse("path longer than 1024 characters");
    if (path.front() == '/') return refuse("absolute path");
    // The explicit length 3 is needed to include the NUL, which would otherwise end the character
    // set early.
    if (path.find_first_of(std::string_view("\\:\0", 3)) != std::string_view::npos)
        return refuse("backslash, colon or NUL in path");
    size_t start = 0;
    // The "<=" catches a trailing slash. For "a/" the first part ends at 1 and start becomes 2,
    // equal to the size, so one more pass sees an empty part and refuses it. For "ab" start
    // becomes 3 and the loop ends.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view part = path.substr(start, end - start);
        if (part.empty()) return refuse("empty path component");
        if (part == "..") return refuse("'..' climbs out of the resource root");
        if (part == ".") return refuse("'.' path component");
        start = end + 1;
    }
    return true;
}

// ---- scopes ----

AssetScope::AssetScope() { liveScopes().push_back(this); }

AssetScope::~AssetScope() { std::erase(liveScopes(), this); }

AssetScope::Found AssetScope::find(std::string_view path, AssetType type) const {
    const auto& exts = Resources::extensions(type);
    std::vector<std::string> candidates;
    // Assigning rather than appending leaves one candidate even when two extensions match, as
    // ".asset.json" style names can.
    for (const std::string& e : exts)
        if (endsWith(path, e)) candidates = {std::string(path)};
    if (candidates.empty())
        for (const std::string& e : exts) candidates.push_back(std::string(path) + e);
    // Sources are the outer loop, so an earlier source wins even with a later extension:
    // "SC.template.json" in the root folder beats "SC.template.bin" in a mounted archive.
    for (const ResourceSource* s : sources())
        for (const std::string& c : candidates)
            if (s->contains(c)) return {s, c};
    return {};
}

bool AssetScope::reserveDecoded(std::size_t bytes) {
    // Subtracting instead of adding keeps a huge `bytes` from wrapping past the test; it relies on
    // decoded_ never exceeding the budget. With a budget of 100 and 60 booked, 40 is accepted and
    // 41 refused.
    if (bytes > decodedBudget() - decoded_) return false;
    decoded_ += bytes;
    return true;
}

bool AssetScope::exists(std::string_view path, AssetType type) const { return find(path, type).source != nullptr; }

// Failures aren't cached, so a later call tries again. The key holds the path as asked, so "a" and
// "a.png" are separate entries even when they lead to the same file.
std::shared_ptr<Asset> AssetScope::load(std::string_view path, AssetType type, bool withFallback) {
    const auto key = std::make_pair(type, std::string(path));
    if (auto it = cache_.find(key); it != cache_.end()) return it->second;

    const Found found = find(path, type);
    // The fallback covers a missing file only; a file that is found but broken gives null.
    if (!found.source) return withFallback ? fallback(path, type) : nullptr;

    auto it = loaders().find(type);
    if (it == loaders().end() || !it->second.loader) {
        Log::error("No loader for " + std::string(path) + " of its asset type");
        return nullptr;
    }
    // Uses the found file rather than the asked path, so a cycle is caught even when one link
    // spells out the extension and another doesn't. The same file in another scope or as another
    // type is not a cycle.
    const std::string guard = std::to_string(reinterpret_cast<std::uintptr_t>(this)) + ":" +
                              std::to_string(static_cast<int>(type)) + ":" + found.file;
    if (loadingNow().count(guard)) {
        Log::error("'" + found.file + "' needs itself through the assets it names (a cycle)");
        return nullptr;
    }
    auto bytes = found.source->read(found.file);
    if (!bytes) {
        Log::error("'" + found.file + "' couldn't be read from " + found.source->describe());
        return nullptr;
    }
    // Inserted after the read, so a failed read leaves no guard behind.
    loadingNow().insert(guard);
    ScopeContext context(*this, std::string(path), found.file, std::move(*bytes));
    std::shared_ptr<Asset> asset;
    try {
        asset = it->second.loader(context);
    } catch (const std::exception& e) {
        Log::error("'" + found.file + "' couldn't be loaded: " + e.what());
        asset.reset();
    }
    // Must also run after a caught exception: a guard left behind would make the next load of this
    // file look like a cycle.
    loadingNow().erase(guard);
    if (!asset) return nullptr;
    // The cache is keyed by type, so a wrong asset stored here would be handed to later callers
    // asking for `type`.
    if (asset->assetType() != type) {
        Log::error("The loader for '" + found.file + "' made an asset of another type");
        return nullptr;
    }
    if (asset->name.empty()) asset->name = lastComponent(path);
    asset->resourcePath = std::string(path);
    cache_[key] = asset;
    return asset;
}

int AssetScope::unloadUnused() {
    int freed = 0;
    for (auto it = cache_.begin(); it != cache_.end();) {
        // A count of one means the cache is the last holder.
        if (it->second.use_count() == 1) {
            it = cache_.erase(it);
            ++freed;
        } else {
            ++it;
        }
    }
    return freed;
}

// If a mesh is visited before the template that holds it, the first sweep frees the template, the
// second the mesh, and the third frees nothing and ends the loop with a total of 2.
int AssetScope::unloadUnusedEverywhere() {
    // Freeing a template can leave its meshes unused in turn: sweep until nothing more goes.
    int total = 0;
    for (;;) {
        int freed = 0;
        for (AssetScope* s : liveScopes()) freed += s->unloadUnused();
        if (freed == 0) return total;
        total += freed;
    }
}

// ---- Resources ----

void Resources::setRoot(std::filesystem::path dir) {
    rootScope().folder.root = std::move(dir);
    // The same paths may name other files under the new root.
    rootScope().clearCache();
}

const std::filesystem::path& Resources::root() { return rootScope().folder.root; }

std::shared_ptr<Asset> Resources::load(std::string_view path, AssetType type) {
    std::string why;
    // AssetScope::load doesn't check the path itself, so it has to happen here.
    if (!isSafeResourcePath(path, &why)) {
        Log::error("Resource path '" + std::string(path) + "' refused: " + why);
        return nullptr;
    }
    return rootScope().load(path, type);
}

bool Resources::exists(std::string_view path, AssetType type) {
    return isSafeResourcePath(path) && rootScope().exists(path, type);
}

void Resources::setLoader(AssetType type, std::vector<std::string> extensions, AssetLoader loader) {
    loaders()[type] = {std::move(extensions), std::move(loader)};
}

const std::vector<std::string>& Resources::extensions(AssetType type) {
    // Static, because the function returns a reference.
    static const std::vector<std::string> none;
    auto it = loaders().find(type);
    return it == loaders().end() ? none : it->second.extensions;
}

// Goes straight to the loader: no cache, no cycle check, and exceptions reach the caller.
std::shared_ptr<Asset> Resources::loadWith(AssetType type, AssetLoadContext& context) {
    auto it = loaders().find(type);
    if (it == loaders().end() || !it->second.loader) return nullptr;
    return it->second.loader(context);
}

int Resources::unloadUnusedAssets() { return AssetScope::unloadUnusedEverywhere(); }

void Resources::clearCache() { rootScope().clearCache(); }

int Resources::cachedCount() { return rootScope().cachedCount(); }

void Resources::mount(std::shared_ptr<const ResourceSource> source) {
    if (!source) return;
    auto& m = rootScope().mounted;
    // Mounting twice keeps the first position. The cache can stay, because a source added last
    // can't change what earlier lookups found.
    if (std::find(m.begin(), m.end(), source) == m.end()) m.push_back(std::move(source));
}

void Resources::unmount(const ResourceSource* source) {
    // What came from the source may be cached: start afresh (assets already taken stay usable).
    if (std::erase_if(rootScope().mounted, [source](const auto& s) { return s.get() == source; }) > 0)
        rootScope().clearCache();
}

}  // namespace engine
