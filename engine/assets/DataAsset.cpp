/*
 * Builds data assets from JSON text or its binary form and writes them back as text. Both parse
 * functions end in fromDocument, which looks up the factory for the document's "type", makes an
 * instance and lets its reflect pull the values out of "fields"; toJson runs the same reflect with
 * a writer instead. The factories sit in one map behind DataAssetRegistry, so a type has to be
 * added before a file naming it is parsed.
 */
#include "engine/assets/DataAsset.h"

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/assets/BinaryJson.h"
#include "engine/assets/BuiltinLoaders.h"
#include "engine/assets/JsonFields.h"
#include "engine/assets/Resources.h"
#include "engine/core/Log.h"

namespace engine {
namespace {
// Made on the first call, so that add also works from another file's static initialisers.
// std::less<> lets a string_view be looked up without making a string.
std::map<std::string, DataAssetRegistry::Factory, std::less<>>& factories() {
    static std::map<std::string, DataAssetRegistry::Factory, std::less<>> map;
    return map;
}
}  // namespace

void DataAssetRegistry::add(std::string typeName, Factory factory) { factories()[std::move(typeName)] = std::move(factory); }

std::shared_ptr<DataAsset> DataAssetRegistry::create(std::string_view typeName) {
    auto it = factories().find(typeName);
    return it == factories().end() ? nullptr : it->second();
}

bool DataAssetRegistry::has(std::string_view typeName) { return factories().find(typeName) != factories().end(); }

namespace {

std::shared_ptr<DataAsset> failData(std::string_view source, const std::string& why) {
    Log::error("Data asset '" + std::string(source) + "': " + why);
    return nullptr;
}

std::shared_ptr<DataAsset> fromDocument(json::Json& doc, const AssetResolver& resolver, std::string_view sourceName) {
    auto fail = [sourceName](const std::string& why) { return failData(sourceName, why); };
    if (!doc.is_object() || !doc.contains("type") || !doc["type"].is_string())
        return fail("the file needs a \"type\" naming a data asset type");
    const std::string type = doc["type"].get<std::string>();
    auto asset = DataAssetRegistry::create(type);
    if (!asset) return fail("unknown data asset type '" + type + "'");

    // Assets already resolved for this document, so that two fields naming the same path and type
    // share one object. Failures aren't kept: a second mention is tried again.
    std::map<std::pair<AssetType, std::string>, std::shared_ptr<Asset>> loaded;
    json::Links links;
    links.asset = [&](const std::string& path, AssetType t, std::string& why) -> std::shared_ptr<Asset> {
        if (auto it = loaded.find({t, path}); it != loaded.end()) return it->second;
        if (!isSafeResourcePath(path, &why)) {
            why = "asset path '" + path + "' refused: " + why;
            return nullptr;
        }
        auto a = resolver ? resolver(path, t) : Resources::load(path, t);
        if (a) loaded[{t, path}] = a;
        return a;
    };
    // Stands in for a missing "fields". Static, so that a reference to it stays good however long
    // the reader keeps one.
    static const json::Json empty = json::Json::object();
    json::FieldReader reader(doc.contains("fields") ? doc["fields"] : empty, links, type);
    asset->reflect(reader);
    // Checked once, after reflect has run; a bad field costs the whole asset, not just its own
    // value.
    if (!reader.ok()) return fail(reader.error());
    return asset;
}

}  // namespace

std::shared_ptr<DataAsset> DataAsset::parse(std::string_view text, const AssetResolver& resolver,
                                            std::string_view sourceName) {
    json::Json doc;
    // Declared after doc, so it is destroyed first, while doc still exists; this holds on the
    // failing return too.
    const json::ReleaseAtExit release(doc);
    std::string error;
    if (!json::parse(text, doc, error)) return failData(sourceName, error);
    return fromDocument(doc, resolver, sourceName);
}

std::shared_ptr<DataAsset> DataAsset::parseBinary(std::span<const std::uint8_t> bytes, const AssetResolver& resolver,
                                                  std::string_view sourceName) {
    json::Json doc;
    const json::ReleaseAtExit release(doc);
    std::string error;
    if (!json::parseBinary(bytes, doc, error)) return failData(sourceName, error);
    return fromDocument(doc, resolver, sourceName);
}

std::string DataAsset::toJson() const {
    json::Json fields = json::Json::object();
    std::vector<std::shared_ptr<Asset>> assets;
    std::vector<Ref<Object>> externals;
    json::FieldWriter writer(fields, nullptr, assets, externals);
    // Writing visits the fields without changing them.
    const_cast<DataAsset*>(this)->reflect(writer);
    auto warn = [this](const std::string& what) { Log::warning("Data asset '" + name + "': " + what); };
    json::Json doc = json::Json::object();
    doc["type"] = typeName();
    doc["fields"] = json::forFile(fields, assets, warn);
    return json::dump(doc) + "\n";
}

bool DataAsset::save(const std::filesystem::path& file) const {
    // Binary mode keeps the line ends just as toJson wrote them on platforms that would translate
    // them.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    const std::string text = toJson();
    if (!out.write(text.data(), static_cast<std::streamsize>(text.size()))) {
        Log::error("Data asset couldn't be written to " + file.string());
        return false;
    }
    return true;
}

std::shared_ptr<Asset> loadDataAsset(AssetLoadContext& context) {
    const auto& b = context.bytes();
    const AssetResolver resolver = [&context](std::string_view path, AssetType type) { return context.load(path, type); };
    // The file name alone picks the form; the binary form under another extension would go to the
    // text parser.
    if (context.file().ends_with(json::kBinaryDataExtension)) return DataAsset::parseBinary(b, resolver, context.file());
    return DataAsset::parse(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()), resolver, context.file());
}

}  // namespace engine
