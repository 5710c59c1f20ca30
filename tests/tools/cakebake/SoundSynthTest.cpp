/*
 * Checks the synthesised sounds by measurement instead of against stored recordings. The tool
 * clips and cue sounds are rendered in memory, then tested for length, loudness, seams, brightness
 * and likeness to each other, and rendered again to see that the samples repeat. The helpers at
 * the top supply the measures: little-endian reads for the WAV header, zero crossings for
 * brightness and a normalised correlation for likeness. The last test encodes five samples, reads
 * the header fields back at fixed offsets and compares the written file with the encoded bytes.
 */
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

#include <gtest/gtest.h>

#include "engine/store/TempFolder.h"
#include "game/decoration/ToolSoundClips.h"
#include "tools/cakebake/CueSounds.h"
#include "tools/cakebake/SoundSynth.h"

using namespace cakebake;

namespace {

// Little-endian, with no bounds check, so the caller makes sure that four bytes exist from `at`.
// The top byte is widened to unsigned first, because a value of 0x80 or more shifted by 24 would
// not fit a signed int.
std::uint32_t read32(const std::vector<std::uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::uint16_t read16(const std::vector<std::uint8_t>& b, size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

double zeroCrossingRate(const Pcm& x) {
    int crossings = 0;
    for (size_t i = 1; i < x.size(); ++i) crossings += (x[i - 1] < 0) != (x[i] < 0);
    return static_cast<double>(crossings) / static_cast<double>(x.size());
}

// Likeness at zero shift, from -1 to 1. Dividing by both energies removes loudness, so a clip and
// the same clip at half volume still give about 1. `b` must be at least as long as `a`, whose
// length drives the loop, and neither may be silent, or the division has no value.
double correlation(const Pcm& a, const Pcm& b) {
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        ab += static_cast<double>(a[i]) * b[i];
        aa += static_cast<double>(a[i]) * a[i];
        bb += static_cast<double>(b[i]) * b[i];
    }
    return ab / std::sqrt(aa * bb);
}

}  // namespace

TEST(SoundSynthTest, ClipTableOrderAndNames) {
    struct Row {
        int index;
        bool smoothing, haptic, tablet;
    };
    // The index fixes the recipe: odd rows are the smoothing clips, and the tablet flag appears
    // only together with haptic, which is why there are six rows and not eight.
    const Row rows[] = {{0, false, true, false}, {1, true, true, false}, {2, false, false, false},
                        {3, true, false, false}, {4, false, true, true}, {5, true, true, true}};
    std::set<std::string> names;
    for (const Row& row : rows) {
        const ToolSoundRecipe r = toolClipRecipe(row.index);
        EXPECT_EQ(r.smoothing, row.smoothing) << row.index;
        EXPECT_EQ(r.haptic, row.haptic) << row.index;
        EXPECT_EQ(r.tablet, row.tablet) << row.index;
        names.insert(toolClipName(row.index));
        EXPECT_EQ("Sounds/" + toolClipName(row.index), TOOL_SOUND_CLIPS[static_cast<size_t>(row.index)])
            << "where the game looks for it";
    }
    // A set drops duplicates, so six entries prove that no two indices share a name.
    EXPECT_EQ(names.size(), 6u);
    EXPECT_EQ(toolClipName(2), "tool_cream");
    EXPECT_EQ(toolClipName(5), "tool_spatula_haptic_tablet");
    // Indices just outside 0 to 5 give an empty name or an empty clip, which callers can test for.
    EXPECT_TRUE(toolClipName(6).empty());
    EXPECT_TRUE(toolClip(-1).empty());
    EXPECT_TRUE(toolClip(6).empty());
}

TEST(SoundSynthTest, ClipsAreShortEquallyLoudUnclippedSeamlessAndRepeatable) {
    for (int i = 0; i < TOOL_CLIP_COUNT; ++i) {
        const Pcm clip = toolClip(i);
        // Fatal on a mismatch, because the code below divides by the size and reads the first and
        // last sample.
        ASSERT_EQ(clip.size(), static_cast<size_t>(std::lround(TOOL_LOOP_SECONDS * SOUND_SAMPLE_RATE))) << i;
        int peak = 0, largestStep = 0;
        double power = 0;
        for (size_t k = 0; k < clip.size(); ++k) {
            peak = std::max(peak, std::abs(static_cast<int>(clip[k])));
            power += static_cast<double>(clip[k]) * clip[k];
            // The subtraction happens in int, so even a jump from -32768 to 32767 is measured
            // without overflow. The largest step inside the clip becomes the yardstick for the
            // loop seam.
            if (k > 0) largestStep = std::max(largestStep, std::abs(clip[k] - clip[k - 1]));
        }
        // Switching clips must not jump in loudness: all within about 2 dB of each other.
        const double rms = std::sqrt(power / static_cast<double>(clip.size()));
        // A fixed band for each clip also bounds the pairs: two clips that pass differ by less
        // than 4400 / 3200 = 1.375 times in RMS.
        EXPECT_GT(rms, 3200) << i;
        EXPECT_LT(rms, 4400) << i;
        EXPECT_LT(peak, 32000) << i << ": no clipping";
        // Looping plays the last sample right before the first: that step must be like any other.
        EXPECT_LE(std::abs(clip.front() - clip.back()), largestStep) << i;
        // A second rendering must match sample for sample, so noise in the synthesis has to come
        // out the same on each call.
        EXPECT_EQ(toolClip(i), clip) << i;
    }
}

TEST(SoundSynthTest, SixDistinctClipsCreamDarkerThanSpatula) {
    std::vector<Pcm> clips;
    for (int i = 0; i < TOOL_CLIP_COUNT; ++i) clips.push_back(toolClip(i));
    // Each pair is compared once. The absolute value also catches a clip that is merely another
    // one inverted, which would correlate at -1.
    for (int a = 0; a < TOOL_CLIP_COUNT; ++a)
        for (int b = a + 1; b < TOOL_CLIP_COUNT; ++b)
            EXPECT_LT(std::abs(correlation(clips[a], clips[b])), 0.9) << a << " and " << b;
    // Soft cream sits low, the spatula's scrape higher: a swapped recipe shows here.
    EXPECT_LT(zeroCrossingRate(clips[2]) * 1.5, zeroCrossingRate(clips[3]));
}

// One-shots: short, distinct, unclipped, silent at both ends (a cut or an attack would click), the
// rising fanfare longer than a tap, and repeatable.
TEST(SoundSynthTest, CueSoundsAreShortCleanDistinctAndRepeatable) {
    // The bounds are in seconds and inclusive, and differ per cue because a tap and a fanfare have
    // very different lengths.
    struct Row {
        Cue cue;
        const char* name;
        float minSeconds, maxSeconds;
    };
    const Row rows[] = {{Cue::StarReached, "cue_star", 0.3f, 1.0f},
                        {Cue::LevelWon, "cue_won", 1.0f, 2.0f},
                        {Cue::DropLanded, "cue_drop_landed", 0.2f, 0.6f},
                        {Cue::DropMissed, "cue_drop_missed", 0.3f, 0.8f},
                        {Cue::UiTap, "cue_tap", 0.03f, 0.15f}};
    std::vector<Pcm> all;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(cueName(row.cue), row.name);
        const Pcm clip = cueSound(row.cue);
        const float seconds = static_cast<float>(clip.size()) / SOUND_SAMPLE_RATE;
        EXPECT_GE(seconds, row.minSeconds);
        EXPECT_LE(seconds, row.maxSeconds);
        int peak = 0;
        // Widened to int before abs, so -32768 counts as 32768 and fails the clipping limit.
        for (std::int16_t v : clip) peak = std::max(peak, std::abs(static_cast<int>(v)));
        EXPECT_GT(peak, 8000) << "audible";
        EXPECT_LT(peak, 32000) << "no clipping";
        EXPECT_LT(std::abs(clip.front()), 500);
        EXPECT_EQ(clip.back(), 0);
        EXPECT_EQ(cueSound(row.cue), clip);
        all.push_back(clip);
    }
    for (size_t a = 0; a < all.size(); ++a)
        for (size_t b = a + 1; b < all.size(); ++b) {
            // Cues differ in length, and correlation reads as many samples from its second
            // argument as the first one has. Both are therefore cut to the shorter length, which
            // compares their openings.
            const size_t n = std::min(all[a].size(), all[b].size());
            EXPECT_LT(std::abs(correlation(Pcm(all[a].begin(), all[a].begin() + n), Pcm(all[b].begin(), all[b].begin() + n))),
                      0.9)
                << a << " and " << b;
        }
}

TEST(SoundSynthTest, WavHeaderAndFile) {
    // Zero, both signs and the two extremes of 16 bits, so a wrong sign or byte order shows in the
    // bytes.
    const Pcm samples = {0, 1, -1, 32767, -32768};
    const std::vector<std::uint8_t> wav = encodeWav(samples, 22050);
    // A 44-byte header plus five samples of two bytes. Fatal, since the reads below index up to
    // byte 53 unchecked.
    ASSERT_EQ(wav.size(), 44u + 10u);
    EXPECT_EQ(std::memcmp(wav.data(), "RIFF", 4), 0);
    // The RIFF size leaves out its own eight leading bytes: 54 - 8 = 46.
    EXPECT_EQ(read32(wav, 4), 36u + 10u);
    EXPECT_EQ(std::memcmp(wav.data() + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(read32(wav, 16), 16u);
    EXPECT_EQ(read16(wav, 20), 1u);  // PCM
    EXPECT_EQ(read16(wav, 22), 1u);  // mono
    EXPECT_EQ(read32(wav, 24), 22050u);
    // Bytes per second: 22050 samples of one channel at two bytes each. The next field is the size
    // of one such frame.
    EXPECT_EQ(read32(wav, 28), 44100u);
    EXPECT_EQ(read16(wav, 32), 2u);
    EXPECT_EQ(read16(wav, 34), 16u);
    EXPECT_EQ(std::memcmp(wav.data() + 36, "data", 4), 0);
    EXPECT_EQ(read32(wav, 40), 10u);
    // Sample 3 starts at 44 + 3 * 2 = 50 and sample 4 at 52; the cast brings the sign back.
    EXPECT_EQ(static_cast<std::int16_t>(read16(wav, 50)), 32767);
    EXPECT_EQ(static_cast<std::int16_t>(read16(wav, 52)), -32768);

    TempFolder folder;
    ASSERT_TRUE(writeWav(folder / "clip.wav", samples, 22050));
    std::ifstream in(folder / "clip.wav", std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<std::uint8_t> back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(back, wav);
    // The parent folder does not exist, and writeWav must report that as false.
    EXPECT_FALSE(writeWav(folder / "missing" / "clip.wav", samples));
}
