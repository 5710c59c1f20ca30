/*
 * Checks that object trees survive being saved as templates and built again, from JSON text, from
 * its binary form and by direct copy. Most tests follow one path: build or write a tree, turn it
 * into a Template, instantiate it in the fixture's world, then compare Decor fields and
 * references. A long table of broken inputs goes through both parsers and must give a null
 * template and a single logged error each time. Log::Capture collects messages from the point
 * where it is declared, so each test opens it just before the step whose messages it counts.
 */
#include <gtest/gtest.h>

#include "Fixtures.h"
#include "engine/assets/BinaryJson.h"
#include "engine/assets/Gltf.h"
#include "engine/core/Log.h"

using namespace engine;
using fixtures::Decor;
using fixtures::Flavor;

namespace {

// The constructor puts a mesh and a small template on disk before each test body runs, since gtest
// makes a new fixture object per test. Nothing is loaded here, so the resource cache is still
// empty when a test begins; the cycle test counts on that.
class TemplateTest : public fixtures::AssetTest {
protected:
    TemplateTest() {
        fixtures::saveMesh(*fixtures::triangle(), res("Meshes/tri.glb"));
        fixtures::writeFile(res("Bits/sprinkle.template.json"), R"({"root": {"name": "Sprinkle"}})");
    }

    // Cake
    //   Tier (Decor: every kind of field; partner on a later object)
    //   Hidden (inactive; a disabled Decor)
    //     Crumb
    //   Late (Decor)
    GameObject* buildLive() {
        // Builds the five-object tree drawn above and returns its root. The fields are set to
        // values that differ from each other, so that a field lost or swapped on the way through a
        // template shows up in the comparison.
        GameObject* cake = world.createObject("Cake");
        cake->setLayer(8);
        cake->setTag("Cake");
        GameObject* tier = world.createObject("Tier", cake->transform());
        tier->transform()->setLocalPosition({0.0f, 0.4f, 0.0f});
        tier->transform()->setLocalEulerAngles({0.0f, 30.0f, 0.0f});
        tier->transform()->setLocalScale({1.5f, 1.0f, 1.5f});
        GameObject* hidden = world.createObject("Hidden", cake->transform());
        GameObject* crumb = world.createObject("Crumb", hidden->transform());
        GameObject* late = world.createObject("Late", cake->transform());
        // Switched off before its Decor is added further down, so that component is created on an
        // inactive object.
        hidden->setActive(false);

        auto* d = tier->addComponent<Decor>();
        d->flag = true;
        d->count = -7;
        d->weight = 0.08f;
        // The quotes inside the label must be escaped when written and restored when read.
        d->label = "top \"tier\"";
        d->uv = {0.25f, 0.75f};
        d->offset = {1.0f, -2.0f, 3.5f};
        d->tint = {0.1f, 0.2f, 0.3f, 0.4f};
        d->turn = angleAxis(40.0f, Vec3(0.0f, 1.0f, 0.0f));
        d->flavor = Flavor::Lemon;
        d->top.height = 0.3f;
        d->top.marks = {1, 2, 3};
        // The second record has an empty marks list, so an empty list nested in a listed record is
        // covered too.
        d->tiers = {fixtures::Tier{0.5f, Color(1, 0, 0, 1), {4}}, fixtures::Tier{0.6f, Color(0, 1, 0, 1), {}}};
        d->weights = {0.5f, 1.5f};
        d->target = crumb;
        // This and the partner below point at Late, which comes after Tier in the tree. A reader
        // can't resolve them while it is still building Tier; it needs the whole tree first.
        d->pivot = late->transform();
        d->partner = late->addComponent<Decor>();
        // The null in the middle must keep its place, or the entries after it would shift.
        d->others = {cake, nullptr, hidden};
        d->mesh = Resources::load<Mesh>("Meshes/tri");
        d->prefab = Resources::load<Template>("Bits/sprinkle");
        // An event call is stored as a target and a method name, so the target has to be remapped
        // like any other reference.
        d->onDone.calls.push_back({Ref<GameObject>(late), "Ding"});
        hidden->addComponent<Decor>()->setEnabled(false);
        return cake;
    }
};

TEST_F(TemplateTest, WrittenTreeReadsBackToTheSameTree) {
    GameObject* live = buildLive();
    auto written = Template::fromObject(live);
    ASSERT_TRUE(written);
    const std::string text = written->toJson();

    auto read = Template::parse(text);
    ASSERT_TRUE(read);
    // Cake, Tier, Hidden, Crumb and Late: inactive objects are counted as well.
    EXPECT_EQ(read->objectCount(), 5);
    GameObject* copy = read->instantiate(world);
    ASSERT_TRUE(copy);
    // The copy is written out again and compared with the first text as parsed JSON, so
    // differences in whitespace can't fail the test.
    EXPECT_TRUE(fixtures::sameTree(nlohmann::json::parse(Template::fromObject(copy)->toJson()), nlohmann::json::parse(text)));

    // References point into the new tree, and everything was in place before the first awake.
    auto* d = copy->transform()->find("Tier")->gameObject()->getComponent<Decor>();
    // Looked up below the copy's own transform, because the live tree is still in the same world
    // with objects of the same names.
    GameObject* late = copy->transform()->find("Late")->gameObject();
    ASSERT_TRUE(d && late);
    EXPECT_EQ(d->partner.get(), late->getComponent<Decor>());
    EXPECT_EQ(d->pivot.get(), late->transform());
    EXPECT_EQ(d->target.get(), copy->transform()->find("Hidden/Crumb")->gameObject());
    EXPECT_EQ(d->others[0].get(), copy);
    // Loading the path again must give the mesh that the field already holds, not a second one.
    EXPECT_EQ(d->mesh, Resources::load<Mesh>("Meshes/tri"));
    ASSERT_TRUE(d->prefab);
    EXPECT_EQ(d->prefab->rootName(), "Sprinkle");
    // Decor notes in its awake whether partner and mesh were already set. Awaking Tier before
    // Late's component was linked would leave the partner flag false.
    EXPECT_TRUE(d->awoken && d->partnerReadyAtAwake && d->meshReadyAtAwake);
    d->onDone.invoke();
    // Exactly one call, and on the copy's Late. A target left on the live tree would leave this
    // count at 0.
    EXPECT_EQ(late->getComponent<Decor>()->dings, 1);

    // Inactive objects are not awoken; disabled components stay disabled.
    auto* hiddenDecor = copy->transform()->find("Hidden")->gameObject()->getComponent<Decor>();
    EXPECT_FALSE(hiddenDecor->awoken);
    EXPECT_FALSE(hiddenDecor->enabled());
}

TEST_F(TemplateTest, CopyRemapsReferencesInsideAndKeepsThoseOutside) {
    GameObject* outside = world.createObject("Outside");
    GameObject* live = world.createObject("Strand");
    GameObject* ring = world.createObject("Ring", live->transform());
    auto* a = live->addComponent<Decor>();
    auto* b = ring->addComponent<Decor>();
    // The two components refer to each other across parent and child, so neither order of creation
    // alone could satisfy both references.
    a->partner = b;
    // Lies outside the tree being copied, so there is no counterpart to remap it to and the copy
    // must point at the same object.
    a->target = outside;
    b->partner = a;
    a->mesh = fixtures::triangle();  // made in code: no resource path
    a->onDone.calls.push_back({Ref<GameObject>(outside), "Ding"});

    GameObject* parent = world.createObject("Holder");
    GameObject* copy = Template::instantiateCopy(live, parent->transform());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->transform()->parent(), parent->transform());
    auto* ca = copy->getComponent<Decor>();
    auto* cb = copy->transform()->find("Ring")->gameObject()->getComponent<Decor>();
    EXPECT_NE(ca, a);
    EXPECT_EQ(ca->partner.get(), cb);
    EXPECT_EQ(cb->partner.get(), ca);
    EXPECT_EQ(ca->target.get(), outside);
    // A direct copy shares the mesh itself. It needs no path, unlike the trip through JSON at the
    // end of this test.
    EXPECT_EQ(ca->mesh, a->mesh);
    EXPECT_EQ(ca->onDone.calls.at(0).target.get(), outside);
    EXPECT_EQ(a->partner.get(), b);  // the original is untouched

    // Saved to a file, what can't be named there becomes null, with a warning each.
    Log::Capture log;
    auto reread = Template::parse(Template::fromObject(live)->toJson());
    ASSERT_TRUE(reread);
    auto* fromFile = reread->instantiate(world)->getComponent<Decor>();
    EXPECT_FALSE(fromFile->target);
    EXPECT_FALSE(fromFile->mesh);
    // The outside target and the mesh without a path account for two warnings. The event call also
    // aims at the outside object, so the count is checked as a lower bound.
    EXPECT_GE(log.count(LogLevel::Warning), 2);
}

TEST_F(TemplateTest, CopyOfATreeWithAnUnregisteredComponentFails) {
    // Has a type name but is never registered, so the name can't be turned back into a component.
    struct Stray : Component {
        const char* typeName() const override { return "Stray"; }
    };
    GameObject* live = world.createObject("Live");
    live->addComponent<Stray>();
    Log::Capture log;
    // The whole copy fails; it doesn't come back with the component silently dropped.
    EXPECT_EQ(Template::instantiateCopy(live, nullptr), nullptr);
    EXPECT_TRUE(log.contains("'Stray' isn't registered"));
}

// One row of the table of broken templates. The label only names the row in gtest's failure
// output.
struct BadCase {
    const char* label;
    std::string json;
    const char* expected;  // part of the one error line
};

// Wraps a JSON object of fields into a template whose root "A" carries one Decor. The expected
// messages rely on these names, as in "A: Decor.count".
std::string withFields(const std::string& fields) {
    return R"({"root": {"name": "A", "components": [{"type": "Decor", "fields": )" + fields + "}]}}";
}

// Nests `depth` objects around one leaf, each the only child of the one before: deepTree(2) gives
// n, n, leaf. The second loop closes as many lists and objects as the first one opened.
std::string deepTree(int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += R"({"name": "n", "children": [)";
    s += R"({"name": "leaf"})";
    for (int i = 0; i < depth; ++i) s += "]}";
    return R"({"root": )" + s + "}";
}

// Gives a complete list, brackets included: longList(2) is [0.25,0.25].
std::string longList(size_t n) {
    std::string s = "[";
    for (size_t i = 0; i < n; ++i) s += i ? ",0.25" : "0.25";
    return s + "]";
}

// Gives only the items, without brackets: a count of 2 yields {},{} and the caller puts the
// brackets round it.
std::string manyEmptyObjects(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += i ? ",{}" : "{}";
    return s;
}

TEST_F(TemplateTest, BrokenTemplatesGiveOneErrorLineAndNoTemplate) {
    // Rows sit just past the limit they test where that matters. 3000000000 is above the largest
    // 32-bit integer, 2147483647, and 1e300 is a valid double but too large for a float. The long
    // list has 1048577 entries, one more than 2^20, while the list of empty objects has exactly
    // 2^20 and must be stopped by the message about small values.
    const std::vector<BadCase> cases = {
        {"malformed", R"({"root": {"name": "A",})", "malformed JSON"},
        {"not an object", "[1, 2]", "must hold a JSON object"},
        {"no root", "{}", "no \"root\""},
        {"foreign format", R"({"format": "other", "root": {"name": "A"}})", "not a template"},
        {"missing name", R"({"root": {"components": []}})", "needs a \"name\""},
        {"unknown component", R"({"root": {"name": "A", "components": [{"type": "Nope"}]}})",
         "unknown component type 'Nope'"},
        {"transform listed as component", R"({"root": {"name": "A", "components": [{"type": "Transform"}]}})",
         "transform goes in"},
        {"mistyped field", withFields(R"({"count": "three"})"), "A: Decor.count: expected an integer"},
        {"mistyped nested field", withFields(R"({"tiers": [{"height": 1}, {"height": true}]})"),
         "Decor.tiers[1].height: expected a float"},
        {"short vector", withFields(R"({"offset": [1, 2]})"), "Decor.offset: expected a list of 3"},
        {"integer too big", withFields(R"({"count": 3000000000})"), "out of range"},
        {"integer too small", withFields(R"({"count": -3000000000})"), "out of range"},
        {"float too big", withFields(R"({"weight": 1e300})"), "expected a float"},
        {"record not an object", withFields(R"({"top": 5})"), "Decor.top: expected a record"},
        {"reference to nothing", withFields(R"({"partner": {"$ref": 42}})"), "reference to nothing"},
        {"reference not an id", withFields(R"({"partner": 3})"), "expected a reference"},
        {"event target is a component",
         R"({"root": {"name": "A", "components": [{"id": 1, "type": "Decor",
             "fields": {"onDone": [{"target": {"$ref": 1}, "method": "Ding"}]}}]}})",
         "event target must be an object"},
        {"event without method", withFields(R"({"onDone": [{"target": null}]})"), "\"method\""},
        {"duplicate id", R"({"root": {"id": 1, "name": "A", "children": [{"id": 1, "name": "B"}]}})",
         "id 1 is used twice"},
        {"bad layer", R"({"root": {"name": "A", "layer": 40}})", "\"layer\""},
        {"unknown layer name", R"({"root": {"name": "A", "layer": "Nowhere"}})", "no layer is named"},
        {"mistyped transform", R"({"root": {"name": "A", "transform": {"position": "up"}}})", "transform.position"},
        {"too deep", deepTree(200), "nesting deeper"},
        {"list too long", withFields(R"({"weights": )" + longList((1u << 20) + 1) + "}"), "list longer"},
        {"missing asset", withFields(R"({"mesh": "Meshes/none"})"), "Mesh 'Meshes/none' is missing"},
        {"asset path climbing out", withFields(R"({"mesh": "../outside"})"), "refused"},
        {"absolute asset path", withFields(R"({"mesh": "/etc/passwd"})"), "absolute"},
        {"asset of the wrong kind", withFields(R"({"mesh": 7})"), "expected a resource path"},
        {"misspelt field", withFields(R"({"count": 1, "cuont": 2})"), "Decor.cuont: unknown field"},
        {"misspelt field in a record", withFields(R"({"top": {"height": 1.0, "hieght": 2.0}})"),
         "Decor.top.hieght: unknown field"},
        {"misspelt field in a listed record", withFields(R"({"tiers": [{"height": 1.0}, {"colour": 1}]})"),
         "Decor.tiers[1].colour: unknown field"},
        {"many tiny values", withFields(R"({"weights": [)" + manyEmptyObjects(1 << 20) + "]}"),
         "too many small values"},
        {"enumeration out of range", withFields(R"({"flavor": 3})"), "Decor.flavor: value 3 is out of range"},
        {"negative enumeration", withFields(R"({"flavor": -1})"), "out of range"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.label);
        // A new capture per row, so errors of earlier rows don't count here.
        Log::Capture log;
        EXPECT_EQ(Template::parse(c.json), nullptr);
        // Exactly one: a broken template must not set off a chain of follow-up errors.
        EXPECT_EQ(log.count(LogLevel::Error), 1);
        EXPECT_TRUE(log.contains(c.expected)) << (log.entries().empty() ? "" : log.entries().back().message);

        // The binary form of the same text is refused for the same reason (its long lists packed).
        std::string textError;
        const auto binary = json::binaryFromText(c.json, textError);
        // Text that can't be converted, such as malformed JSON, has no binary form to test.
        if (!binary) continue;
        // Drops the text parser's error, so the count of one below belongs to the binary parser
        // alone.
        log.clear();
        EXPECT_EQ(Template::parseBinary(*binary), nullptr);
        EXPECT_EQ(log.count(LogLevel::Error), 1);
        EXPECT_TRUE(log.contains(c.expected)) << (log.entries().empty() ? "" : log.entries().back().message);
    }
}

TEST_F(TemplateTest, AbsentFieldsKeepTheirDefaults) {
    auto t = Template::parse(withFields(R"({"count": 3})"));
    ASSERT_TRUE(t);
    auto* d = t->instantiate(world)->getComponent<Decor>();
    EXPECT_EQ(d->count, 3);
    // Comes from Decor's own initial value, as the text names only count.
    EXPECT_EQ(d->top.height, 0.4f);
    EXPECT_TRUE(d->tiers.empty());
}

TEST_F(TemplateTest, TemplatesThatNeedThemselvesAreRefused) {
    fixtures::writeFile(res("Loop/A.template.json"), withFields(R"({"prefab": "Loop/B"})"));
    // A needs B and B needs A, so neither can be finished first.
    fixtures::writeFile(res("Loop/B.template.json"), withFields(R"({"prefab": "Loop/A"})"));
    Log::Capture log;
    EXPECT_EQ(Resources::load<Template>("Loop/A"), nullptr);
    EXPECT_TRUE(log.contains("cycle"));
    // B was reached while A was loading; neither may stay in the cache after the failure.
    EXPECT_EQ(Resources::cachedCount(), 0);
}

TEST_F(TemplateTest, InstantiatesUnderAParentWithItsLocalPose) {
    // The rotation is a quaternion in x, y, z, w order: 0.7071068 is the sine and cosine of 45
    // degrees, half the angle, so it turns 90 degrees about y. The layer is given by name and must
    // resolve to 8.
    auto t = Template::parse(
        R"({"root": {"name": "Rig", "layer": "PaintLayer", "active": true,
             "transform": {"position": [1, 2, 3], "rotation": [0, 0.7071068, 0, 0.7071068], "scale": [2, 2, 2]}}})");
    ASSERT_TRUE(t);
    GameObject* parent = world.createObject("Parent");
    parent->transform()->setPosition({10.0f, 0.0f, 0.0f});
    GameObject* rig = t->instantiate(world, parent->transform());
    EXPECT_EQ(rig->transform()->parent(), parent->transform());
    EXPECT_EQ(rig->layer(), 8);
    // The parent stands at x = 10 without turn or scale, and the local x is 1, so the world
    // position is 11. Reading the pose as a world pose would give 1.
    EXPECT_NEAR(rig->transform()->position().x, 11.0f, 1e-5f);
    EXPECT_NEAR(rig->transform()->localEulerAngles().y, 90.0f, 1e-3f);
    EXPECT_EQ(rig->transform()->localScale(), Vec3(2.0f));
}

}  // namespace
