/*
 * Holds a quick JSON reader to the results of nlohmann::json, which serves as the reference. Each
 * text goes through both readers, and the trees are compared as dumped text, so the kind of a
 * number and the order of keys count as well as the values. On odd or damaged input the quick
 * reader may return false, but a true return must mean the same tree. Two tests go further and
 * demand that it accepts the text. The random tests use fixed seeds, so a failure comes back on
 * the next run.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>
#include <string>

#include "engine/assets/JsonFields.h"
#include "engine/assets/PlainJson.h"

using engine::json::Json;

namespace {

// The exact tree: dump() tells integers, unsigned and floating numbers apart ("5", "5.0") and keeps
// the order of keys.
std::string exact(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

// What nlohmann makes of the text: the tree, or false when it refuses it.
bool nlohmannParses(const std::string& text, Json& out) {
    // The base exception class is caught because refusals come in several kinds: 1e999 is well
    // formed but too large for a double, and raises out_of_range rather than parse_error. `out` is
    // assigned only when the parse succeeds.
    try {
        out = Json::parse(text);
        return true;
    } catch (const Json::exception&) {
        return false;
    }
}

}  // namespace

// The quick reader builds exactly nlohmann's tree, or declines; whatever it declines, json::parse
// still answers as nlohmann does.
TEST(PlainJson, AgreesWithNlohmannOrDeclines) {
    // The integers sit on the edges of 64 bits: 18446744073709551615 still fits unsigned and
    // -9223372036854775808 signed, while one step further turns each into a double. Whether a text
    // is valid is asked of nlohmann and not taken from its place in the list, so an entry can be
    // added anywhere.
    const std::string texts[] = {
        "0", "-0", "5", "-5", "18446744073709551615", "18446744073709551616", "-9223372036854775808",
        "-9223372036854775809", "1.5", "-0.0", "1e3", "-1E-2", "2.5e+10", "1e-400", "0.000", "1e999",
        "true", "false", "null", "\"\"", "[]", "{}", " \n\t[ 1 , [2,[3]] ,{\"a\":{}} ]\r\n",
        R"({"name":"Cream 1","vertexIndices":[106,107,108],"groupPostion":[-1.0500001,0.0,-0.15]})",
        R"({"a":1,"b":2,"a":[3]})", R"(["q\"uote","back\\slash","sl\/ash","\b\f\n\r\t"])",
        R"(["\u00e9t\u00e9"])", "[\"\xc3\xa9t\xc3\xa9\"]", "\xef\xbb\xbf{\"bom\":1}",
        // malformed
        "", " ", "[1,]", R"({"a":1,})", "01", "-01", "1.", ".5", "+1", "-", "1e", "1e+", "tru", "nul", "[1 2]",
        R"({"a" 1})", R"({a:1})", "1 2", "[", "]", "{\"a\":1", "\"open", "\"ctrl\x01\"", R"(["\x"])", "[-]",
        "NaN", "[1,,2]", "\"\\u12\"",
    };
    for (const std::string& text : texts) {
        Json expected;
        const bool valid = nlohmannParses(text, expected);
        Json quick;
        // A false return is accepted here without any check; only a claimed success is held
        // against the reference.
        if (engine::json::parsePlainJson(text, quick)) {
            // Fatal, since after a refusal by nlohmann there is no expected tree to compare with.
            ASSERT_TRUE(valid) << "took malformed text: " << text;
            EXPECT_EQ(exact(quick), exact(expected)) << text;
        }
        Json parsed;
        std::string error;
        // Unlike the quick reader, parse() has no right to decline: its verdict must match for
        // every text, and its error must carry nlohmann's own exception text.
        EXPECT_EQ(engine::json::parse(text, parsed, error), valid) << text;
        if (valid) EXPECT_EQ(exact(parsed), exact(expected)) << text;
        else EXPECT_NE(error.find("malformed JSON: [json.exception."), std::string::npos) << text;
    }
}

// Here declining is a failure, which keeps the quick path in use for text of this shape.
TEST(PlainJson, TakesTheFilesOurToolsWrite) {
    const std::string text = R"({"format":"frosting.template","version":1,"root":{"name":"Level 1",)"
                             R"("transform":{"position":[0.0,-1.5,2.25]},"children":[{"name":"Cake",)"
                             R"("components":[{"type":"MorfMesh","fields":{"vCount":6424.0,)"
                             R"("vertexGroupList":[{"groupPostion":[-1.05,0.0,-0.15],"vertexIndices":[1,2,3]}]}}]}]}})";
    Json quick;
    ASSERT_TRUE(engine::json::parsePlainJson(text, quick));
    EXPECT_EQ(exact(quick), exact(Json::parse(text)));
    // The text has no spaces between tokens, so a faithful dump repeats it byte for byte. Reading
    // 6424.0 as an integer would print 6424 and fail.
    EXPECT_EQ(exact(quick), text) << "keys stay in file order";
}

// Damaged copies of a file: the quick reader takes exactly what nlohmann takes, or declines.
TEST(PlainJson, DamagedFilesAreTakenExactlyOrDeclined) {
    const std::string original = R"({"name":"Cream 1","id":7,"active":false,"transform":{"position":[0.5,-1e-3,2E2]},)"
                                 R"("fields":{"list":[1,-2,3,{"a":"b\"c"},[],{}],"none":null,"yes":true}})";
    // Mostly structural characters, parts of numbers and letters of escapes and literals, so that
    // an edit often leaves text that is nearly valid. The last two are a control character and a
    // UTF-8 lead byte with nothing after it.
    const std::string alphabet = "{}[],:\"\\-+.eE0123456789 abcnrtu\x01\xc3";
    std::mt19937 rng(11);
    int taken = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string text = original;
        // One to three edits, each erasing one character at most; the original is far longer than
        // that, so the modulo by text.size() below can't be by zero.
        for (int edits = 1 + static_cast<int>(rng() % 3); edits > 0; --edits) {
            const size_t at = rng() % text.size();
            switch (rng() % 3) {
                case 0: text[at] = alphabet[rng() % alphabet.size()]; break;
                case 1: text.erase(at, 1); break;
                default: text.insert(at, 1, alphabet[rng() % alphabet.size()]); break;
            }
        }
        Json expected;
        const bool valid = nlohmannParses(text, expected);
        Json quick;
        if (!engine::json::parsePlainJson(text, quick)) continue;
        ++taken;
        ASSERT_TRUE(valid) << "took malformed text: " << text;
        ASSERT_EQ(exact(quick), exact(expected)) << text;
    }
    // Without this floor a reader that declined everything would pass, as each round would end at
    // the continue.
    EXPECT_GT(taken, 100);
}

// Numbers of every length and scale read to the same double nlohmann's strtod gives.
TEST(PlainJson, DecimalsReadToTheSameDoubles) {
    std::mt19937_64 rng(3);
    // 9007199254740993 is 2^53 + 1, exactly halfway between two doubles, so it tests the rounding
    // of ties; the last entry is the largest finite double. The bracket stays open for the numbers
    // added below.
    std::string list = "[0.1,0.15,-0.0,9007199254740993.0,9007199254740992.5,0.30000000000000004,1.7976931348623157e308";
    for (int i = 0; i < 20000; ++i) {
        // Up to 24 digits, more than a 64-bit integer can hold, so that collecting all digits in
        // one integer isn't enough.
        const int digits = 1 + static_cast<int>(rng() % 24);
        std::string number = rng() % 2 ? "-" : "";
        std::string body;
        for (int d = 0; d < digits; ++d) body += static_cast<char>('0' + rng() % 10);
        while (body.size() > 1 && body[0] == '0') body.erase(0, 1);
        // At least one digit stays before the point, and a point at the end gets a 0 after it: 375
        // becomes 3.75 for point 1 and 375.0 for point 3. Every number thus has a fraction and
        // reads as floating.
        const size_t point = 1 + rng() % body.size();
        number += body.substr(0, point) + "." + (point < body.size() ? body.substr(point) : "0");
        // About one number in eight gets an exponent from -20 to 19.
        if (rng() % 8 == 0) number += "e" + std::to_string(static_cast<int>(rng() % 40) - 20);
        list += "," + number;
    }
    list += "]";
    Json quick;
    // All numbers travel in one list, so a single declined number fails the test.
    ASSERT_TRUE(engine::json::parsePlainJson(list, quick));
    const Json expected = Json::parse(list);
    ASSERT_EQ(quick.size(), expected.size());
    for (size_t i = 0; i < quick.size(); ++i)
        ASSERT_EQ(exact(quick[i]), exact(expected[i])) << "element " << i;
}
