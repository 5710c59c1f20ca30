/*
 * Tests inspect, which prints a template or an archive as JSON and returns an exit code. The
 * fixture writes one good and one broken template below the resource root, and run passes a path
 * on and keeps the two output streams for the checks. Success means code 0 and JSON on the first
 * stream; failure means code 2 and a message on the second.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "Fixtures.h"
#include "engine/assets/Inspect.h"

using namespace engine;

namespace {

class InspectTest : public fixtures::AssetTest {
protected:
    // The base fixture has already set the root, so both templates can be reached by resource
    // path. They differ in kind: count is a number in one and a string in the other.
    InspectTest() {
        fixtures::writeFile(res("Area 1/B_P/SC.template.json"),
                            R"({"root": {"name": "Level", "children": [{"name": "Phase",
                                "components": [{"type": "Decor", "fields": {"count": 4}}]}]}})");
        fixtures::writeFile(res("Area 1/B_P/broken.template.json"), R"({"root": {"name": "Level", "components": [
                                {"type": "Decor", "fields": {"count": "four"}}]}})");
    }
    int run(const std::string& arg) {
        // Both streams are emptied first, so the checks see only the latest call.
        out.str("");
        err.str("");
        return inspect(arg, out, err);
    }
    std::ostringstream out, err;
};

TEST_F(InspectTest, PrintsTheObjectTreeOfAResourcePathOrAnArchive) {
    ASSERT_EQ(run("Area 1/B_P/SC"), 0) << err.str();
    auto tree = nlohmann::json::parse(out.str());
    EXPECT_EQ(tree["root"]["name"], "Level");
    EXPECT_EQ(tree["root"]["children"][0]["components"][0]["type"], "Decor");
    EXPECT_EQ(tree["root"]["children"][0]["components"][0]["fields"]["count"], 4);

    ArchiveWriter w;
    w.addText("Level 101.template.json", R"({"root": {"name": "Level 101"}})");
    w.save(res("level+101.gpkg"));
    // An archive is given by its real path, while the template above was named by resource path
    // without its extension.
    ASSERT_EQ(run(res("level+101.gpkg").string()), 0) << err.str();
    auto archive = nlohmann::json::parse(out.str());
    EXPECT_EQ(archive["templates"]["Level 101"]["root"]["name"], "Level 101");
    // The archive opened for printing must be closed again before inspect returns.
    EXPECT_EQ(AssetArchive::openCount(), 0);
}

TEST_F(InspectTest, BrokenInputGivesOneErrorLineAndCodeTwo) {
    fixtures::writeFile(res("bad.gpkg"), "not a zip");
    for (const char* arg : {"Area 1/B_P/broken", "Area 1/B_P/none", "../outside", "bad.gpkg"}) {
        SCOPED_TRACE(arg);
        // The archive must be given by its location in the temporary folder. Converting arg to a
        // string compares the text, not the pointers.
        const std::string path = std::string(arg) == "bad.gpkg" ? res(arg).string() : arg;
        EXPECT_EQ(run(path), 2);
        EXPECT_TRUE(out.str().empty());
        const std::string e = err.str();
        EXPECT_EQ(std::count(e.begin(), e.end(), '\n'), 1) << e;
        // Searching backwards from position 0 can only match at the very start, so this tests for
        // a prefix.
        EXPECT_EQ(e.rfind("error: ", 0), 0u) << e;
    }
    // The loop left the message of its last case in err, so the broken template is run again to
    // check that the faulty field is named.
    run("Area 1/B_P/broken");
    EXPECT_NE(err.str().find("count: expected an integer"), std::string::npos) << err.str();
}

TEST_F(InspectTest, AHugeFileIsRefusedWithoutReadingIt) {
    const auto file = res("huge.template.json");
    fixtures::writeFile(file, "{");
    // The file now claims 3 GiB, far over the 64 MiB limit, so the expected message must come from
    // its size and not from parsing the lone brace.
    std::filesystem::resize_file(file, std::uintmax_t{3} << 30);  // sparse: no disk is used
    EXPECT_EQ(run(file.string()), 2);
    EXPECT_NE(err.str().find("larger than 64 MiB"), std::string::npos) << err.str();
}

}  // namespace
