/*
 * Tests the audio code from clip data up to a running device. Helpers build WAV bytes and
 * constant-level clips, so expected samples and lengths can be worked out by hand. The mixer is
 * driven first directly through mix(), then by AudioSource components whose playback advances as
 * the world ticks on the Null output, and last by an audio device that consumes the clip while the
 * test polls. The mixer and the clock are reached through static calls and shared between tests,
 * so the fixture sets both up again and the mixer test takes out the voices it adds.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Resources.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioComponents.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

namespace {

using namespace engine;

// A canonical 16-bit PCM WAV file in memory.
std::vector<std::uint8_t> wav16(const std::vector<std::int16_t>& samples, int channels, int rate) {
    std::vector<std::uint8_t> out;
    // WAV numbers are little-endian whatever the host is, so the lowest byte goes first: 36
    // becomes 24 00 00 00 in hex.
    auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    auto put16 = [&](std::uint16_t v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size counts what follows it: 4 bytes of WAVE, 24 of the fmt chunk, 8 of the data
    // header, which make 36, and then the samples.
    put32(36 + dataBytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    // Size of the fmt body: the six fields written next take 2 + 2 + 4 + 4 + 2 + 2 = 16 bytes.
    put32(16);
    // Format tag 1 is uncompressed PCM.
    put16(1);
    put16(static_cast<std::uint16_t>(channels));
    put32(static_cast<std::uint32_t>(rate));
    // Bytes per second, then bytes per frame: mono at 22050 gives 44100 and 2.
    put32(static_cast<std::uint32_t>(rate * channels * 2));
    put16(static_cast<std::uint16_t>(channels * 2));
    put16(16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put32(dataBytes);
    // The cast keeps the bit pattern, so -1 is stored as FFFF.
    for (std::int16_t s : samples) put16(static_cast<std::uint16_t>(s));
    return out;
}

// A stereo clip with the same level in each sample, so a mixed value does not depend on the
// position in the clip. The length is cut down to whole frames; to get n frames, pass n /
// kSampleRate.
std::shared_ptr<AudioClip> tone(float seconds, float level = 0.5f) {
    const auto frames = static_cast<std::size_t>(seconds * AudioClip::kSampleRate);
    return AudioClip::fromSamples(std::vector<float>(frames * 2, level), 2, AudioClip::kSampleRate, "tone");
}

TEST(AudioClipTest, ClipsAreConvertedToStereoAtTheMixerRate) {
    // 0.5 s of mono at 24 kHz: a constant level survives resampling in both channels.
    const auto mono = AudioClip::fromSamples(std::vector<float>(12000, 0.25f), 1, 24000, "mono");
    ASSERT_TRUE(mono);
    EXPECT_NEAR(mono->length(), 0.5f, 0.01f);
    const auto& s = mono->samples();
    // Stereo samples are interleaved, so two neighbouring indices read one sample of each channel.
    EXPECT_NEAR(s[s.size() / 2], 0.25f, 0.01f);
    EXPECT_NEAR(s[s.size() / 2 + 1], 0.25f, 0.01f);

    const auto bytes = wav16(std::vector<std::int16_t>(22050, 16384), 1, 22050);  // 1 s of half level
    const auto wav = AudioClip::decodeWav(bytes.data(), bytes.size(), "half");
    ASSERT_TRUE(wav);
    EXPECT_NEAR(wav->length(), 1.0f, 0.01f);
    // 16384 of a full scale of 32768 decodes to 0.5.
    EXPECT_NEAR(wav->samples()[wav->samples().size() / 2], 0.5f, 0.01f);
}

TEST(AudioClipTest, BadInputGivesNoClipAndAnErrorLine) {
    Log::Capture log;
    // The RIFF and WAVE tags are right, but the data ends before any fmt or data chunk.
    const std::uint8_t garbage[] = {'R', 'I', 'F', 'F', 1, 2, 3, 4, 'W', 'A', 'V', 'E'};
    EXPECT_FALSE(AudioClip::decodeWav(garbage, sizeof garbage, "garbage"));
    EXPECT_FALSE(AudioClip::decodeWav(nullptr, 0));
    EXPECT_FALSE(AudioClip::loadWav("/nonexistent/sound.wav"));
    EXPECT_FALSE(AudioClip::fromSamples({0.0f, 0.0f, 0.0f}, 2, 48000));  // half a frame
    EXPECT_FALSE(AudioClip::fromSamples({0.0f}, 0, 48000));
    EXPECT_FALSE(AudioClip::fromSamples({0.0f}, 1, 0));
    // One error line for each of the six rejected calls, none silent and none reported twice.
    EXPECT_EQ(log.count(LogLevel::Error), 6);
}

TEST(AudioMixerTest, MixSumsVoicesWithTheirVolumesAndEndsOneShots) {
    auto a = std::make_shared<AudioVoice>();
    // Adds 0.5 * 0.5 = 0.25 to each of its four frames.
    a->clip = tone(4.0f / AudioClip::kSampleRate, 0.5f);  // four frames
    a->volume = 0.5f;
    a->playing = true;
    auto b = std::make_shared<AudioVoice>();
    // Shorter than the six frames mixed below, so the loop has to wrap twice within one call.
    b->clip = tone(2.0f / AudioClip::kSampleRate, 0.8f);  // two frames, looping
    b->loop = true;
    b->playing = true;
    AudioMixer::add(a);
    AudioMixer::add(b);

    std::vector<float> out(6 * 2);
    AudioMixer::mix(out.data(), 6);
    // Frames 0 to 3 sum to 1.05 and are limited to 1.0; frames 4 and 5 hold only the loop.
    const float expected[6] = {1.0f, 1.0f, 1.0f, 1.0f, 0.8f, 0.8f};  // 0.25 + 0.8 clipped; then b alone
    for (int f = 0; f < 6; ++f) {
        EXPECT_FLOAT_EQ(out[f * 2], expected[f]) << f;
        EXPECT_FLOAT_EQ(out[f * 2 + 1], expected[f]) << f;
    }
    EXPECT_FALSE(a->playing) << "a one-shot ends";
    EXPECT_TRUE(b->playing) << "a loop goes round";
    // The mixer's voices outlive this test, so both are taken out before their count matters to
    // others.
    AudioMixer::remove(a.get());
    AudioMixer::remove(b.get());
}

// Gives each test a world with one source, on the virtual clock and the Null output, so that
// playback time comes from the ticks and not from how fast the test runs. The members are
// initialised before SetUp runs, so the source already exists when the clock is reset and the
// output opened.
class AudioSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        Time::reset();
        Time::useVirtualClock(true);
        AudioMixer::open(AudioOutput::Null);
    }
    // Advances n frames of 1/60 s: 15 frames are a quarter of a second.
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.tick(1.0f / 60.0f);
    }
    // Must stay above source, whose initializer creates its object in this world.
    World world;
    AudioSource* source = world.createObject("Sound")->addComponent<AudioSource>();
};

TEST_F(AudioSourceTest, NullDeviceKeepsTimeAndEndsTheClip) {
    source->setClip(tone(0.5f));
    source->play();
    frames(15);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->time(), 0.25f, 0.02f);
    // 31 frames in all are about 0.517 s, past the end of the 0.5 s clip; an ended source is
    // rewound to 0.
    frames(16);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_FLOAT_EQ(source->time(), 0.0f);

    source->setLoop(true);
    source->play();
    frames(36);  // 0.6 s
    EXPECT_TRUE(source->isPlaying());
    // 0.6 s into a 0.5 s loop is 0.1 s into the second round.
    EXPECT_NEAR(source->time(), 0.1f, 0.02f);
}

TEST_F(AudioSourceTest, PlayStopRestartAndClipChanges) {
    const auto clip = tone(1.0f);
    source->setClip(clip);
    source->play();
    frames(30);
    source->play();  // already playing: keeps its place
    EXPECT_NEAR(source->time(), 0.5f, 0.02f);
    source->setClip(clip);  // the same clip again changes nothing
    EXPECT_TRUE(source->isPlaying());
    // Unlike play(), restart() goes back to 0 even while the clip is playing, and keeps it
    // playing.
    source->restart();
    EXPECT_FLOAT_EQ(source->time(), 0.0f);
    EXPECT_TRUE(source->isPlaying());
    frames(6);
    source->stop();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_FLOAT_EQ(source->time(), 0.0f);

    source->play();
    source->setClip(tone(1.0f));  // a different clip stops
    EXPECT_FALSE(source->isPlaying());

    // With no clip, play() and restart() must both leave the source stopped.
    source->setClip(nullptr);
    source->play();
    source->restart();
    EXPECT_FALSE(source->isPlaying()) << "nothing to play";
}

TEST_F(AudioSourceTest, VolumeIsClampedAndDisablingStops) {
    // Pairs of volume set and volume read back. NaN needs its own case because comparisons with it
    // are false, so a plain min/max clamp can let it through.
    for (const auto& [in, out] : std::vector<std::pair<float, float>>{{-1.0f, 0.0f}, {0.3f, 0.3f}, {7.0f, 1.0f}, {NAN, 0.0f}}) {
        source->setVolume(in);
        EXPECT_FLOAT_EQ(source->volume(), out) << in;
    }
    source->setClip(tone(1.0f));
    source->play();
    frames(1);
    // Deactivating the object is enough to stop the sound; stop() is not called.
    source->gameObject()->setActive(false);
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioSourceTest, SourceJoinsTheMixerWhenFirstPlayedAndLeavesWhenDestroyed) {
    // Compared as a difference, since the count covers the whole mixer and not just this test.
    const int before = AudioMixer::voiceCount();
    { AudioSource throwaway; }  // as templates make them to check fields
    GameObject* o = world.createObject("Another");
    auto* another = o->addComponent<AudioSource>();
    // Neither constructing a source nor adding it to an object registers a voice; the first play()
    // does.
    EXPECT_EQ(AudioMixer::voiceCount(), before);
    another->setClip(tone(1.0f));
    another->play();
    EXPECT_EQ(AudioMixer::voiceCount(), before + 1);
    world.destroy(o);
    // destroy() takes effect at the end of a frame, so the voice is gone only after ticking.
    frames(2);
    EXPECT_EQ(AudioMixer::voiceCount(), before);
}

TEST(AudioComponentsTest, TemplatesMakeSourcesAndResourcesLoadWavClips) {
    registerAudioComponents();
    const auto made = ComponentRegistry::create("AudioSource");
    ASSERT_TRUE(made);
    EXPECT_STREQ(made->typeName(), "AudioSource");

    // The process id keeps test runs going on at the same time out of each other's directory.
    const auto root = std::filesystem::path(::testing::TempDir()) / ("frosting_sounds_" + std::to_string(getpid()));
    std::filesystem::create_directories(root / "Sounds");
    const auto bytes = wav16(std::vector<std::int16_t>(4410, 1000), 1, 44100);
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // it is loaded.
    std::ofstream(root / "Sounds" / "pop.wav", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::ofstream(root / "Sounds" / "broken.wav") << "not a sound";
    Resources::setRoot(root);
    Resources::clearCache();
    // The resource path has no extension: ".wav" is added for the file, and the clip is named
    // after the last part. 4410 samples at 44100 Hz last 0.1 s.
    const auto pop = Resources::load<AudioClip>("Sounds/pop");
    ASSERT_TRUE(pop);
    EXPECT_EQ(pop->name, "pop");
    EXPECT_NEAR(pop->length(), 0.1f, 0.002f);
    Log::Capture log;
    EXPECT_FALSE(Resources::load<AudioClip>("Sounds/broken"));
    EXPECT_TRUE(log.contains("Sounds/broken.wav"));
}

// The real device path, with SDL's dummy driver (SDL_AUDIODRIVER=dummy): its thread consumes the clip.
TEST(AudioDeviceTest, DeviceCallbackPlaysTheClipToItsEnd) {
    // The last argument, 0, keeps a driver already chosen in the environment. It has to be set
    // before the mixer opens the device.
    setenv("SDL_AUDIODRIVER", "dummy", 0);  // a machine without a sound card still has this one
    Time::reset();
    // open() returns the output it really got, so a fall back to Null stops the test here.
    ASSERT_EQ(AudioMixer::open(AudioOutput::Device), AudioOutput::Device);
    {
        // The inner scope destroys the world and its source before the mixer is closed.
        World world;
        auto* source = world.createObject("Sound")->addComponent<AudioSource>();
        source->setClip(tone(0.05f));
        source->play();
        // The clip lasts 0.05 s; the limit turns a device that never consumes it into a failed
        // check instead of a hang.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (source->isPlaying() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_FALSE(source->isPlaying());
    }
    AudioMixer::close();
    EXPECT_EQ(AudioMixer::output(), AudioOutput::Null);
}

}  // namespace
