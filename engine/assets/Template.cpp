/*
 * Keeps a tree of objects as plain data and converts between that and JSON text, binary documents
 * and live objects. Reading a document takes two passes: the tree is flattened into a node list
 * with parents before children, then each component's fields are read into a throwaway instance to
 * check them and load their assets. Instantiating also takes two: objects and components are
 * created first and their fields filled in afterwards, so a reference can point anywhere in the
 * tree. Component fields stay JSON in between and are read and written through each component's
 * own reflect. A template taken from a live tree skips the text and keeps its assets and outside
 * objects in tables.
 */
#include "engine/assets/Template.h"

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <unordered_map>
#include <unordered_set>

#include "engine/assets/BinaryJson.h"
#include "engine/assets/BuiltinLoaders.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/JsonFields.h"
#include "engine/assets/Resources.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine {

using json::Json;

namespace {

// Tested before each node is added, so a tree of exactly this many objects is accepted.
constexpr size_t kMaxObjects = 100000;
constexpr const char* kFormat = "frosting.template";
constexpr int kVersion = 1;
// The special slots are negative so that they can't clash with a component's index, which starts
// at 0.
constexpr int kObjectSlot = -1;
constexpr int kTransformSlot = -2;

// An id of -1 means that the file gave none. `fields` starts as an empty object, so a component
// without "fields" is read like one with no field set.
struct ComponentData {
    std::string type;
    bool enabled = true;
    int id = -1;
    Json fields = Json::object();
};

// The defaults are what a file means by leaving a member out. toJson omits members by comparing
// with the same values, so a default changed here must be changed there too, or saved files would
// read back differently.
struct NodeData {
    std::string name;
    std::string tag = "Untagged";
    int layer = 0;
    bool active = true;
    Vec3 position{0.0f};
    Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    Vec3 scale{1.0f};
    int id = -1;
    int transformId = -1;
    // Index into Data::nodes, smaller than the node's own index; -1 for the root.
    int parent = -1;
    std::vector<ComponentData> components;
};

// Where an id points: a node's object, its transform, or one of its components.
struct Target {
    int node;
    int slot;
};

}  // namespace

struct Template::Data {
    std::vector<NodeData> nodes;  // depth first, parents before children
    // Objects, transforms and components share one id space. A parsed template holds just the ids
    // its file gives; one from a live tree has an id for everything it copied.
    std::unordered_map<int, Target> ids;
    // Holding the assets here keeps unloadUnused from dropping them while the template exists, and
    // lets instantiate work without loading.
    std::map<std::pair<AssetType, std::string>, std::shared_ptr<Asset>> assetsByPath;
    std::vector<std::shared_ptr<Asset>> assetTable;  // assets of a live tree, by {"$asset": k}
    std::vector<Ref<Object>> externals;              // objects outside a live tree, by {"$external": k}
};

Template::Template() : data_(std::make_unique<Data>()) {}
Template::~Template() = default;

int Template::objectCount() const { return static_cast<int>(data_->nodes.size()); }

const std::string& Template::rootName() const {
    static const std::string none;
    return data_->nodes.empty() ? none : data_->nodes.front().name;
}

// ---- reading the file ----

namespace {

// Flattens the JSON tree into Data::nodes. The first problem sets error_ and every level returns
// false, leaving `data` half filled, so the caller must throw it away.
class TreeParser {
public:
    TreeParser(Template::Data& data, std::string& error) : data_(data), error_(error) {}

    // Takes the components' fields out of `j` rather than copying them.
    bool node(Json& j, int parent, const std::string& parentPath) {
        // The parent's path is reported because this object's own name hasn't been read yet.
        if (data_.nodes.size() >= kMaxObjects)
            return fail(parentPath, "more than " + std::to_string(kMaxObjects) + " objects");
        if (!j.is_object()) return fail(parentPath, "an object must be a JSON object");
        if (!j.contains("name") || !j["name"].is_string()) return fail(parentPath, "an object needs a \"name\" string");

        NodeData n;
        n.name = j["name"].get<std::string>();
        n.parent = parent;
        // Serves error messages only, such as "Car/Wheel". Names needn't be unique, so it can't be
        // used to find a node.
        const std::string path = parentPath.empty() ? n.name : parentPath + "/" + n.name;
        if (!readId(j, path, n.id)) return false;
        if (j.contains("tag")) {
            if (!j["tag"].is_string()) return fail(path, "\"tag\" must be a string");
            n.tag = j["tag"].get<std::string>();
        }
        if (j.contains("layer") && !readLayer(j["layer"], path, n.layer)) return false;
        if (j.contains("active")) {
            if (!j["active"].is_boolean()) return fail(path, "\"active\" must be a bool");
            n.active = j["active"].get<bool>();
        }
        if (j.contains("transform") && !readTransform(j["transform"], path, n)) return false;
        if (j.contains("components")) {
            Json& list = j["components"];
            if (!list.is_array()) return fail(path, "\"components\" must be a list");
            for (Json& c : list)
                if (!component(c, path, n)) return false;
        }
        // The index the node will get when it is pushed below. An index is kept rather than a
        // pointer because the vector reallocates as it grows.
        const int index = static_cast<int>(data_.nodes.size());
        if (n.id >= 0) data_.ids[n.id] = {index, kObjectSlot};
        if (n.transformId >= 0) data_.ids[n.transformId] = {index, kTransformSlot};
        for (size_t k = 0; k < n.components.size(); ++k)
            if (n.components[k].id >= 0) data_.ids[n.components[k].id] = {index, static_cast<int>(k)};
        // Pushed before the children are visited, which puts parents first. A root with children A
        // and C, where A has a child B, gives root, A, B, C with parents -1, 0, 1, 0.
        data_.nodes.push_back(std::move(n));
        // Runs parallel to Data::nodes, so fromDocument can name the object in later errors.
        paths_.push_back(path);

        if (j.contains("children")) {
            Json& kids = j["children"];
            if (!kids.is_array()) return fail(path, "\"children\" must be a list");
            for (Json& k : kids)
                if (!node(k, index, path)) return false;
        }
        return true;
    }

    const std::vector<std::string>& paths() const { return paths_; }

private:
    bool fail(const std::string& where, const std::string& what) {
        error_ = (where.empty() ? std::string("root") : where) + ": " + what;
        return false;
    }

    // A missing id is fine: `out` keeps its -1 and the result is true. Duplicates are caught
    // across objects, transforms and components alike.
    bool readId(const Json& j, const std::string& where, int& out) {
        if (!j.contains("id")) return true;
        const Json& id = j["id"];
        // The integer test comes first because get would throw on another type. The upper bound is
        // the largest int, so the cast below can't overflow, and an unsigned value too big for
        // long long turns negative and is refused as well.
        if (!id.is_number_integer() || id.get<long long>() < 0 || id.get<long long>() > 0x7fffffff)
            return fail(where, "\"id\" must be a non-negative integer");
        out = static_cast<int>(id.get<long long>());
        if (!seen_.insert(out).second) return fail(where, "id " + std::to_string(out) + " is used twice");
        return true;
    }

    // A layer name is resolved here, so the template stores just the number and the name must be
    // known when the file is read.
    bool readLayer(const Json& j, const std::string& where, int& out) {
        if (j.is_string()) {
            const int l = Layers::nameToLayer(j.get<std::string>());
            if (l < 0) return fail(where, "no layer is named '" + j.get<std::string>() + "'");
            out = l;
            return true;
        }
        if (!j.is_number_integer() || j.get<long long>() < 0 || j.get<long long>() >= Layers::Count)
            return fail(where, "\"layer\" must be a layer name or a number from 0 to 31");
        out = static_cast<int>(j.get<long long>());
        return true;
    }

    bool readTransform(const Json& j, const std::string& where, NodeData& n) {
        if (!j.is_object()) return fail(where, "\"transform\" must be an object");
        if (!readId(j, where + " transform", n.transformId)) return false;
        // Empty links are enough, because the three fields read here are plain numbers with no
        // references or assets.
        const json::Links none;
        json::FieldReader r(j, none, where + ": transform");
        r.value("position", n.position);
        r.value("rotation", n.rotation);
        r.value("scale", n.scale);
        if (!r.ok()) {
            error_ = r.error();
            return false;
        }
        return true;
    }

    bool component(Json& j, const std::string& where, NodeData& n) {
        if (!j.is_object() || !j.contains("type") || !j["type"].is_string())
            return fail(where, "a component needs a \"type\" string");
        ComponentData c;
        c.type = j["type"].get<std::string>();
        // An object gets its transform when it is created, so one listed here would be a second.
        // It also has its own slot in the id map.
        if (c.type == "Transform") return fail(where, "the transform goes in \"transform\", not in \"components\"");
        // The type must be registered before a template that uses it is read.
        if (!ComponentRegistry::has(c.type)) return fail(where, "unknown component type '" + c.type + "'");
        if (!readId(j, where + " " + c.type, c.id)) return false;
        if (j.contains("enabled")) {
            if (!j["enabled"].is_boolean()) return fail(where, c.type + ": \"enabled\" must be a bool");
            c.enabled = j["enabled"].get<bool>();
        }
        if (j.contains("fields")) {
            if (!j["fields"].is_object()) return fail(where, c.type + ": \"fields\" must be an object");
            // Moved out to avoid copying what may be the bulk of the file; the document can't be
            // read a second time after this.
            c.fields = std::move(j["fields"]);
        }
        n.components.push_back(std::move(c));
        return true;
    }

    Template::Data& data_;
    std::string& error_;
    std::unordered_set<int> seen_;
    std::vector<std::string> paths_;
};

// The links for the checking pass. They hold `data` by reference, so they must not outlive it.
json::Links checkingLinks(Template::Data& data, const AssetResolver& resolver) {
    json::Links links;
    links.reference = [&data](int id, bool wantObject, Object*& out, std::string& error) {
        auto it = data.ids.find(id);
        if (it == data.ids.end()) {
            error = "reference to nothing: no object or component has id " + std::to_string(id);
            return false;
        }
        // Refuses a transform's id as well as a component's, since both slots differ from
        // kObjectSlot.
        if (wantObject && it->second.slot != kObjectSlot) {
            error = "id " + std::to_string(id) + " names a component, but an event target must be an object";
            return false;
        }
        // No live objects exist yet, so a valid reference reads as null with a true result: the id
        // is checked, not followed.
        out = nullptr;
        return true;
    };
    links.asset = [&data, resolver](const std::string& path, AssetType type, std::string& error) {
        const auto key = std::make_pair(type, path);
        // An asset named by many components is resolved once and shared.
        if (auto it = data.assetsByPath.find(key); it != data.assetsByPath.end()) return it->second;
        std::string why;
        if (!isSafeResourcePath(path, &why)) {
            error = "asset path '" + path + "' refused: " + why;
            return std::shared_ptr<Asset>();
        }
        // Without a resolver, assets come from the global Resources; with one, from wherever the
        // template itself was found.
        auto asset = resolver ? resolver(path, type) : Resources::load(path, type);
        if (!asset) {
            error = std::string(json::assetTypeName(type)) + " '" + path + "' is missing or broken";
            return asset;
        }
        data.assetsByPath[key] = asset;
        return asset;
    };
    // fromObject is what fills these tables, so for a parsed document both are empty.
    links.assetTable = &data.assetTable;
    links.externals = &data.externals;
    return links;
}

// Returns null so that a caller can log and return in one statement.
std::shared_ptr<Template> failTemplate(std::string_view source, const std::string& why) {
    Log::error("Template '" + std::string(source) + "': " + why);
    return nullptr;
}

}  // namespace

std::shared_ptr<Template> Template::parse(std::string_view text, const AssetResolver& resolver,
                                          std::string_view sourceName) {
    Json doc;
    // Declared after `doc`, so its destructor runs while `doc` still exists; keep the two in this
    // order.
    const json::ReleaseAtExit release(doc);
    std::string error;
    if (!json::parse(text, doc, error)) return failTemplate(sourceName, error);
    return fromDocument(doc, resolver, sourceName);
}

std::shared_ptr<Template> Template::parseBinary(std::span<const std::uint8_t> bytes, const AssetResolver& resolver,
                                                std::string_view sourceName) {
    Json doc;
    const json::ReleaseAtExit release(doc);
    std::string error;
    if (!json::parseBinary(bytes, doc, error)) return failTemplate(sourceName, error);
    return fromDocument(doc, resolver, sourceName);
}

// Shared by the text and binary readers. It takes `doc` by mutable reference because the parser
// moves the component fields out of it.
std::shared_ptr<Template> Template::fromDocument(json::Json& doc, const AssetResolver& resolver,
                                                 std::string_view sourceName) {
    auto fail = [sourceName](const std::string& why) { return failTemplate(sourceName, why); };
    std::string error;
    if (!doc.is_object()) return fail("the file must hold a JSON object");
    if (doc.contains("format") && doc["format"] != kFormat) return fail("not a template (format is not \"frosting.template\")");
    // "format" and "version" may both be missing. The integer test guards the get behind it, and
    // versions below kVersion pass.
    if (doc.contains("version") && (!doc["version"].is_number_integer() || doc["version"].get<long long>() > kVersion))
        return fail("unsupported version");
    if (!doc.contains("root")) return fail("no \"root\" object");

    auto t = std::make_shared<Template>();
    Data& data = *t->data_;
    TreeParser parser(data, error);
    if (!parser.node(doc["root"], -1, "")) return fail(error);

    // Read every component's fields once into a throwaway instance: this checks each field's type, each
    // reference and loads each asset, so that instantiate has nothing left that can fail.
    const json::Links links = checkingLinks(data, resolver);
    for (size_t i = 0; i < data.nodes.size(); ++i) {
        for (const ComponentData& c : data.nodes[i].components) {
            // The probe belongs to no object, so a component's reflect must not use its owner or
            // the world.
            std::unique_ptr<Component> probe = ComponentRegistry::create(c.type);
            if (!probe) return fail(parser.paths()[i] + ": unknown component type '" + c.type + "'");
            json::FieldReader reader(c.fields, links, parser.paths()[i] + ": " + c.type);
            // Misspelt field names are caught in this pass; instantiate doesn't ask for the check
            // again.
            reader.rejectUnknownFields();
            probe->reflect(reader);
            reader.finish();
            if (!reader.ok()) return fail(reader.error());
        }
    }
    // front() is valid, because a successful parse has pushed at least the root.
    t->name = data.nodes.front().name;
    return t;
}

std::shared_ptr<Asset> loadTemplateAsset(AssetLoadContext& context) {
    const auto& b = context.bytes();
    // Loading through the context keeps a template's assets in the scope the template came from.
    // The context is held by reference, which is enough because the resolver is used only during
    // this call.
    const AssetResolver resolver = [&context](std::string_view path, AssetType type) { return context.load(path, type); };
    // The extension of the file that was found picks the reader, not the content.
    if (context.file().ends_with(json::kBinaryTemplateExtension)) return Template::parseBinary(b, resolver, context.file());
    const std::string_view text(reinterpret_cast<const char*>(b.data()), b.size());
    return Template::parse(text, resolver, context.file());
}

// ---- instantiating ----

GameObject* Template::instantiate(World& world, Transform* parent) const {
    const Data& data = *data_;
    if (data.nodes.empty()) return nullptr;
    // Paired with endConstruction below. The empty case returns before this, and nothing in
    // between leaves the function, so the pair stays balanced.
    world.beginConstruction();

    // Both vectors are indexed by node, and the inner one by slot, so that a Target from data.ids
    // can be looked up directly.
    std::vector<GameObject*> objects(data.nodes.size());
    std::vector<std::vector<Component*>> components(data.nodes.size());
    for (size_t i = 0; i < data.nodes.size(); ++i) {
        const NodeData& n = data.nodes[i];
        // A parent's index is smaller than i, so its object has already been created. The root
        // goes under the caller's parent.
        Transform* under = n.parent < 0 ? parent : objects[static_cast<size_t>(n.parent)]->transform();
        GameObject* g = world.createObject(n.name, under);
        objects[i] = g;
        g->setTag(n.tag);
        g->setLayer(n.layer);
        Transform* t = g->transform();
        t->setLocalPosition(n.position);
        t->setLocalRotation(n.rotation);
        t->setLocalScale(n.scale);
        if (!n.active) g->setActive(false);
        for (const ComponentData& c : n.components) {
            std::unique_ptr<Component> made = ComponentRegistry::create(c.type);
            if (!made) {
                Log::error("Component type '" + c.type + "' is no longer registered; left out of '" + n.name + "'");
                // The null keeps the slots aligned: if slot 1 can't be made, an id pointing at
                // slot 2 must still find its component at index 2.
                components[i].push_back(nullptr);
                continue;
            }
            made->setEnabled(c.enabled);
            components[i].push_back(g->addComponent(std::move(made)));
        }
    }

    json::Links links;
    // Turns an id into the new tree's own object, transform or component. A component that was
    // left out gives null with a true result, so the reference is empty rather than an error.
    links.reference = [&](int id, bool wantObject, Object*& out, std::string& error) {
        auto it = data.ids.find(id);
        if (it == data.ids.end()) return false;
        const auto [node, slot] = it->second;
        if (slot == kObjectSlot)
            out = objects[static_cast<size_t>(node)];
        else if (wantObject)
            return false;
        else if (slot == kTransformSlot)
            out = objects[static_cast<size_t>(node)]->transform();
        else
            out = components[static_cast<size_t>(node)][static_cast<size_t>(slot)];
        return true;
    };
    // Looks up only what the checking pass stored and loads nothing.
    links.asset = [&data](const std::string& path, AssetType type, std::string& error) {
        auto it = data.assetsByPath.find(std::make_pair(type, path));
        return it == data.assetsByPath.end() ? nullptr : it->second;
    };
    links.assetTable = &data.assetTable;
    links.externals = &data.externals;

    // A separate pass, because a field may refer to an object or component that comes later in the
    // list.
    for (size_t i = 0; i < data.nodes.size(); ++i) {
        const NodeData& n = data.nodes[i];
        for (size_t k = 0; k < n.components.size(); ++k) {
            Component* c = components[i][k];
            if (!c) continue;
            json::FieldReader reader(n.components[k].fields, links, n.name + ": " + n.components[k].type);
            c->reflect(reader);
            // A field error is logged and the rest of the tree is still built and returned.
            if (!reader.ok()) Log::error("Template '" + name + "': " + reader.error());
        }
    }
    world.endConstruction();
    return objects.front();
}

// ---- live trees ----

std::shared_ptr<Template> Template::fromObject(const GameObject* root) {
    if (!isAlive(root)) {
        Log::error("A template can't be made from a destroyed object");
        return nullptr;
    }
    auto t = std::make_shared<Template>();
    Data& data = *t->data_;

    // Number everything first so that references can point forward.
    std::vector<const GameObject*> order;
    // Runs parallel to `order`; the entries are indexes into it, with -1 for the root.
    std::vector<int> parents;
    // An explicit stack visits the tree depth first, giving the parents-first order that
    // instantiate and toJson depend on.
    std::vector<std::pair<const GameObject*, int>> stack{{root, -1}};
    while (!stack.empty()) {
        auto [g, parent] = stack.back();
        stack.pop_back();
        const int index = static_cast<int>(order.size());
        order.push_back(g);
        parents.push_back(parent);
        const auto& kids = g->transform()->children();
        // Pushed in reverse so that the first child is popped first: for children A and B, B goes
        // on the stack before A, and A's whole subtree is numbered before B.
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
            const GameObject* child = (*it)->gameObject();
            // A child that is being destroyed is left out together with everything below it.
            if (child->alive() && !child->destroying()) stack.push_back({child, index});
        }
    }
    std::unordered_map<const Object*, int> ids;
    // Numbers run through object, transform, then components. A root with two components besides
    // its transform takes 0 to 3, and the next object starts at 4.
    int next = 0;
    for (const GameObject* g : order) {
        ids[g] = next++;
        ids[g->transform()] = next++;
        // The same filter as in the copying loop below. If the two differed, ids[...] there would
        // insert a 0 for an unnumbered component and clash with the root.
        for (const auto& c : g->components())
            if (c.get() != g->transform() && c->alive()) ids[c.get()] = next++;
    }
    // Gives -1 for anything outside the copied tree.
    auto idOf = [&ids](const Object* o) {
        auto it = ids.find(o);
        return it == ids.end() ? -1 : it->second;
    };

    for (size_t i = 0; i < order.size(); ++i) {
        const GameObject* g = order[i];
        NodeData n;
        n.name = g->name();
        n.tag = g->tag();
        n.layer = g->layer();
        n.active = g->activeSelf();
        n.parent = parents[i];
        n.position = g->transform()->localPosition();
        n.rotation = g->transform()->localRotation();
        n.scale = g->transform()->localScale();
        n.id = ids[g];
        n.transformId = ids[g->transform()];
        data.ids[n.id] = {static_cast<int>(i), kObjectSlot};
        data.ids[n.transformId] = {static_cast<int>(i), kTransformSlot};
        for (const auto& c : g->components()) {
            if (c.get() == g->transform() || !c->alive()) continue;
            const std::string type = c->typeName();
            // One unregistered type fails the whole copy, because instantiate would have no way to
            // create that component.
            if (!ComponentRegistry::has(type)) {
                Log::error("Can't copy '" + g->name() + "': its component type '" + type + "' isn't registered");
                return nullptr;
            }
            ComponentData cd;
            cd.type = type;
            cd.enabled = c->enabled();
            cd.id = ids[c.get()];
            json::FieldWriter writer(cd.fields, idOf, data.assetTable, data.externals);
            c->reflect(writer);
            // The slot is the position among the copied components, taken before the push. It
            // differs from the position in g->components(), which also holds the transform and
            // dead components.
            data.ids[cd.id] = {static_cast<int>(i), static_cast<int>(n.components.size())};
            n.components.push_back(std::move(cd));
        }
        data.nodes.push_back(std::move(n));
    }
    t->name = root->name();
    return t;
}

// Copies by way of a temporary template that is released on return. The copy is made in the same
// world as the original.
GameObject* Template::instantiateCopy(const GameObject* live, Transform* parent) {
    if (!isAlive(live)) {
        Log::error("A destroyed object can't be copied");
        return nullptr;
    }
    auto t = fromObject(live);
    return t ? t->instantiate(*live->world(), parent) : nullptr;
}

// ---- writing the file ----

namespace {

// Counts as a reference only an object whose single member is "$ref" with an integer; anything
// else is searched further down.
void collectRefs(const Json& j, std::unordered_set<int>& out) {
    if (j.is_object()) {
        if (j.size() == 1 && j.contains("$ref") && j["$ref"].is_number_integer()) {
            out.insert(j["$ref"].get<int>());
            return;
        }
        for (const auto& v : j) collectRefs(v, out);
    } else if (j.is_array()) {
        for (const auto& v : j) collectRefs(v, out);
    }
}

Json floats(std::initializer_list<float> values) {
    Json a = Json::array();
    for (float v : values) a.push_back(json::tidy(v));
    return a;
}

}  // namespace

// Writes only what differs from the defaults, and an id only where some field refers to it, so
// most files need few ids or none.
std::string Template::toJson() const {
    const Data& data = *data_;
    const std::string source = name.empty() ? std::string("template") : name;
    auto warn = [&source](const std::string& what) { Log::warning("Template '" + source + "': " + what); };

    // Collected for the whole tree before any node is written, because a later component may refer
    // to an earlier object, which then needs its id.
    std::vector<Json> fields;
    std::unordered_set<int> referenced;
    for (const NodeData& n : data.nodes)
        for (const ComponentData& c : n.components) {
            fields.push_back(json::forFile(c.fields, data.assetTable, warn));
            collectRefs(fields.back(), referenced);
        }

    std::vector<Json> built(data.nodes.size());
    // Walks `fields` in the order it was filled, so it must advance for every component, including
    // those with nothing to write.
    size_t f = 0;
    for (size_t i = 0; i < data.nodes.size(); ++i) {
        const NodeData& n = data.nodes[i];
        Json o = Json::object();
        if (n.id >= 0 && referenced.count(n.id)) o["id"] = n.id;
        o["name"] = n.name;
        if (n.tag != "Untagged") o["tag"] = n.tag;
        if (n.layer != 0) o["layer"] = n.layer;
        if (!n.active) o["active"] = false;
        Json t = Json::object();
        if (n.transformId >= 0 && referenced.count(n.transformId)) t["id"] = n.transformId;
        // Exact comparison is intended: a value that is merely close to the default is still
        // written.
        if (n.position != Vec3(0.0f)) t["position"] = floats({n.position.x, n.position.y, n.position.z});
        // Written as x, y, z, w, while the identity it is compared with is given w first. A
        // quarter turn about y comes out as about [0, 0.707, 0, 0.707].
        if (n.rotation != Quat(1.0f, 0.0f, 0.0f, 0.0f))
            t["rotation"] = floats({n.rotation.x, n.rotation.y, n.rotation.z, n.rotation.w});
        if (n.scale != Vec3(1.0f)) t["scale"] = floats({n.scale.x, n.scale.y, n.scale.z});
        if (!t.empty()) o["transform"] = std::move(t);
        if (!n.components.empty()) {
            Json list = Json::array();
            for (const ComponentData& c : n.components) {
                Json cj = Json::object();
                if (c.id >= 0 && referenced.count(c.id)) cj["id"] = c.id;
                cj["type"] = c.type;
                if (!c.enabled) cj["enabled"] = false;
                if (!fields[f].empty()) cj["fields"] = std::move(fields[f]);
                ++f;
                list.push_back(std::move(cj));
            }
            o["components"] = std::move(list);
        }
        built[i] = std::move(o);
    }
    // Children follow their parents, so fold them in from the back.
    for (size_t i = data.nodes.size(); i-- > 1;) {
        // By the time node i is moved into its parent, its own children are already inside it,
        // since their indexes are higher. For root, A, B, C with parents -1, 0, 1, 0, C goes into
        // root, B into A, then A into root. Index 0 is never moved here.
        Json& parent = built[static_cast<size_t>(data.nodes[i].parent)];
        if (!parent.contains("children")) parent["children"] = Json::array();
        // Siblings arrive last to first, so inserting at the front restores their order: C is
        // there first and A lands before it.
        parent["children"].insert(parent["children"].begin(), std::move(built[i]));
    }
    Json doc = Json::object();
    doc["format"] = kFormat;
    doc["version"] = kVersion;
    doc["root"] = data.nodes.empty() ? Json() : std::move(built[0]);
    return json::dump(doc) + "\n";
}

bool Template::save(const std::filesystem::path& file) const {
    // Binary mode keeps the line ends as plain newlines on Windows too.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    const std::string text = toJson();
    // A file that couldn't be opened also ends up here, since writing to a stream that failed to
    // open fails.
    if (!out.write(text.data(), static_cast<std::streamsize>(text.size()))) {
        Log::error("Template couldn't be written to " + file.string());
        return false;
    }
    return true;
}

}  // namespace engine
