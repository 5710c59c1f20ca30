#include <string>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "tools/autoplay/ScriptedInput.h"

namespace {

// A runaway line is named, not repeated whole: the error stays one readable line.
TEST(Script, AnErrorShowsTheStartOfALongLineOnly) {
    engine::Log::Capture log;
    const std::string line = "1.0 wave " + std::string(1 << 20, 'x');
    EXPECT_FALSE(ScriptedInput::parse("0.5 tap PlayButton\n" + line + "\n"));
    ASSERT_EQ(log.count(engine::LogLevel::Error), 1);
    const std::string& message = log.entries()[0].message;
    EXPECT_LT(message.size(), 200u) << message.substr(0, 200);
    EXPECT_NE(message.find("Script line 2"), std::string::npos) << message.substr(0, 200);
    EXPECT_NE(message.find(std::to_string(line.size()) + " bytes"), std::string::npos) << message.substr(0, 200);
}

}  // namespace
