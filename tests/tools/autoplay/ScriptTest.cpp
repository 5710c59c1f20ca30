/*
 * Feeds small scripts as text to ScriptedInput::parse and checks both outcomes: a sorted list of
 * events, or a refusal with one error line that names the bad line. The last test goes further and
 * steps a parsed script against the static engine::Input, reading back what the pointer and keys
 * report. Because that input state is shared by the whole process, the test resets it before and
 * after.
 */
#include <string>

#include <gtest/gtest.h>

#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "tools/autoplay/ScriptedInput.h"

namespace {

// A runaway line is named, not repeated whole: the error stays one readable line.
TEST(Script, AnErrorShowsTheStartOfALongLineOnly) {
    engine::Log::Capture log;
    // "wave" is no known verb, so the line fails. It is 9 + 1,048,576 = 1,048,585 bytes long, and
    // the error must give that length while staying under 200 characters itself.
    const std::string line = "1.0 wave " + std::string(1 << 20, 'x');
    EXPECT_FALSE(ScriptedInput::parse("0.5 tap PlayButton\n" + line + "\n"));
    ASSERT_EQ(log.count(engine::LogLevel::Error), 1);
    const std::string& message = log.entries()[0].message;
    EXPECT_LT(message.size(), 200u) << message.substr(0, 200);
    EXPECT_NE(message.find("Script line 2"), std::string::npos) << message.substr(0, 200);
    EXPECT_NE(message.find(std::to_string(line.size()) + " bytes"), std::string::npos) << message.substr(0, 200);
}

using Kind = ScriptedInput::Event::Kind;

TEST(Script, EachKindOfLineBecomesItsEvent) {
    // The lines are deliberately out of order, and one ends in a carriage return, so sorting,
    // comment stripping and line-end handling are all met in one parse.
    const auto script = ScriptedInput::parse(
        "# a comment line, then a blank one\n"
        "\n"
        "2.2 drag 100 400 440 400 0.8\n"
        "1.5 down 270 400   # trailing comment\n"
        "1.6 move 300 420\r\n"
        "2.0 up 300 420\n"
        "2.5 key r\n"
        "3.0 tap  Play Button \n"
        "9 quit\n");
    ASSERT_TRUE(script);
    const auto& e = script->events();
    ASSERT_EQ(e.size(), 7u);
    // Sorted by time; each keeps the line it came from.
    const Kind kinds[] = {Kind::Down, Kind::Move, Kind::Up, Kind::Drag, Kind::Key, Kind::Tap, Kind::Quit};
    const float times[] = {1.5f, 1.6f, 2.0f, 2.2f, 2.5f, 3.0f, 9.0f};
    for (size_t i = 0; i < e.size(); ++i) {
        EXPECT_EQ(e[i].kind, kinds[i]) << i;
        EXPECT_FLOAT_EQ(e[i].time, times[i]) << i;
    }
    // Comments and blank lines count towards the line number: the "down" event sorts first but
    // stands on the fourth line of the text.
    EXPECT_EQ(e[0].line, 4);
    EXPECT_EQ(e[0].a, engine::Vec2(270, 400));
    EXPECT_EQ(e[3].b, engine::Vec2(440, 400));
    EXPECT_FLOAT_EQ(e[3].duration, 0.8f);
    EXPECT_EQ(e[4].text, "r");
    EXPECT_EQ(e[5].text, "Play Button") << "a name may hold blanks; the ends are trimmed";
}

TEST(Script, ALineThatIsNotUnderstoodIsNamedAndNothingRuns) {
    // "nan" needs its own case because a comparison such as time < 0 is false for it, so a check
    // for negative times alone would let it through.
    const char* cases[] = {
        "down 1 2",                 // no time
        "-1 down 1 2",              // before the start
        "nan down 1 2",             // not a number
        "1 down 1",                 // a coordinate short
        "1 drag 0 0 1 1",           // no duration
        "1 drag 0 0 1 1 -0.5",      // a negative duration
        "1 key notakey",            // no such key
        "1 tap",                    // nothing to tap
        "1 wave 1 2",               // no such verb
        "1 move x y",               // words for numbers
    };
    for (const char* bad : cases) {
        engine::Log::Capture log;
        EXPECT_FALSE(ScriptedInput::parse(std::string("0.5 tap PlayButton\n") + bad + "\n")) << bad;
        ASSERT_EQ(log.count(engine::LogLevel::Error), 1) << bad;
        EXPECT_NE(log.entries()[0].message.find("Script line 2"), std::string::npos) << log.entries()[0].message;
    }
}

TEST(Script, EventsReachTheInputWhenTheyAreDue) {
    engine::Input::reset();
    auto script = ScriptedInput::parse("1 drag 100 200 300 200 1\n2.5 key space\n3 quit\n");
    ASSERT_TRUE(script);
    // One frame of the game: beginFrame comes before step, so that presses and releases the script
    // makes count as news of this frame.
    auto at = [&](float now) {
        engine::Input::beginFrame();
        script->step(now);
    };
    at(0.5f);
    EXPECT_FALSE(engine::Input::pointerHeld()) << "nothing before its time";
    at(1.0f);
    EXPECT_TRUE(engine::Input::pointerDown());
    at(1.5f);
    EXPECT_TRUE(engine::Input::pointerHeld());
    // The drag starts at 1.0 and lasts 1 second, so at 1.5 the pointer is at 100 + 0.5 * (300 -
    // 100) = 200.
    EXPECT_EQ(engine::Input::pointerPosition(), engine::Vec2(200, 200)) << "half way through the drag";
    at(2.0f);
    // 1.0 + 1.0 is the end of the drag: the pointer is let go in the same step that puts it on the
    // end point.
    EXPECT_TRUE(engine::Input::pointerUp());
    EXPECT_EQ(engine::Input::pointerPosition(), engine::Vec2(300, 200));
    at(2.5f);
    EXPECT_TRUE(engine::Input::keyDown(engine::Key::Space));
    at(2.6f);
    EXPECT_FALSE(engine::Input::keyHeld(engine::Key::Space)) << "a key is released on the next frame";
    EXPECT_FALSE(script->quitRequested());
    at(3.0f);
    EXPECT_TRUE(script->quitRequested());
    EXPECT_TRUE(script->finished());
    engine::Input::reset();
}

}  // namespace
