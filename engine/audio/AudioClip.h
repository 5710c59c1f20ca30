#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Asset.h"

namespace engine {

// A sound held in the mixer's format: interleaved float stereo at kSampleRate, whatever it was made from.
class AudioClip final : public Asset {
public:
    static constexpr AssetType kAssetType = AssetType::AudioClip;
    AssetType assetType() const override { return kAssetType; }

    static constexpr int kSampleRate = 48000;
    static constexpr int kChannels = 2;

    // A WAV file (any PCM or float layout SDL reads). Null with an error log line on failure.
    static std::shared_ptr<AudioClip> loadWav(const std::filesystem::path& file);
    static std::shared_ptr<AudioClip> decodeWav(const std::uint8_t* data, std::size_t size, std::string name = {});
    // Interleaved float samples of `channels` channels (1 to 8) at `sampleRate` Hz.
    static std::shared_ptr<AudioClip> fromSamples(const std::vector<float>& samples, int channels, int sampleRate,
                                                  std::string name = {});

    std::size_t frames() const { return samples_.size() / kChannels; }
    float length() const { return static_cast<float>(frames()) / kSampleRate; }  // seconds
    const std::vector<float>& samples() const { return samples_; }

private:
    std::vector<float> samples_;
};

}  // namespace engine
