/*
 * Makes audio available to the component and resource systems. The loader decodes from the bytes
 * its context supplies rather than opening the path itself, and a failed decode is returned as
 * null.
 */
#include "engine/audio/AudioComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Resources.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"

namespace engine {

void registerAudioComponents() {
    ComponentRegistry::add<AudioSource>("AudioSource");
    Resources::setLoader(AssetType::AudioClip, {".wav"}, [](AssetLoadContext& context) -> std::shared_ptr<Asset> {
        const auto& bytes = context.bytes();
        auto clip = AudioClip::decodeWav(bytes.data(), bytes.size(), context.file());  // the file names errors
        if (clip) clip->name.clear();  // Resources names it after its path
        return clip;
    });
}

}  // namespace engine
