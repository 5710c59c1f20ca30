#pragma once

namespace engine {

// Registers AudioSource with the ComponentRegistry and the ".wav" loader of AudioClip with Resources,
// so that templates can hold sources and name their clips by resource path.
void registerAudioComponents();

}  // namespace engine
