/*
 * Checks that control characters reach the log as visible escapes, while ordinary UTF-8 text
 * passes unchanged.
 */
#include "engine/core/Log.h"

#include <string>

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(Log, ControlCharactersAreWrittenOut) {
    struct Case {
        std::string in;
        std::string out;
    };
    // Newline and tab get short escapes, other control bytes two hex digits. The nul case passes
    // its length, as a C string would end there. A lone lead byte, C2, stays as it is.
    const Case cases[] = {
        {"plain crème ✓ text", "plain crème ✓ text"},
        {"\x1b[2J\x1b]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07"},
        {"two\nlines\tand\r", "two\\nlines\\tand\\x0d"},
        {std::string("nul\0!", 5), "nul\\x00!"},
        {"\x7f", "\\x7f"},
        {"\xc2\x9b" "31m", "\\u009b31m"},  // the one-character CSI of UTF-8 terminals
        {"\xc2\xa0", "\xc2\xa0"},          // a no-break space is text
        {"\xc2", "\xc2"},
    };
    for (const Case& c : cases) EXPECT_EQ(escapedForLog(c.in), c.out) << c.out;

    Log::Capture log;
    // Captures still receive lines while output is off, and they see the escaped text.
    Log::setEnabled(false);
    Log::warning("name: \x1b[31mred");
    Log::setEnabled(true);
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].message, "name: \\x1b[31mred");
}

}  // namespace
}  // namespace engine
