/*
 * Turns a design's colour indices into the channel colours that cream is scored against. Texture
 * texels and per-vertex targets both start from channelTarget, so the two forms agree on which
 * channel a colour means.
 */
#include "tools/cakebake/TargetArt.h"

namespace cakebake {

engine::Color channelTarget(int channel) {
    engine::Color c(0.0f);
    c[channel & 3] = 1.0f;
    return c;
}

// Full alpha changes only channels 0 to 2; channel 3 is already (0, 0, 0, 1).
engine::Color channelTexel(int channel) {
    engine::Color c = channelTarget(channel);
    c.a = 1.0f;
    return c;
}

std::shared_ptr<engine::Texture> targetTexture(const Design& design, int colourCount, float layerRadius) {
    constexpr int n = TARGET_TEXTURE_SIZE;
    auto t = std::make_shared<engine::Texture>(n, n, engine::Color(0.0f));
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const engine::Vec2 uv(static_cast<float>(x) / n, static_cast<float>(y) / n);
            t->setPixel(x, y, channelTexel(colourAt(design, colourCount, surfaceAtUv(uv, layerRadius))));
        }
    t->name = "target";
    return t;
}

std::vector<engine::Color> bakedTargets(const std::vector<int>& channels) {
    std::vector<engine::Color> out;
    out.reserve(channels.size());
    for (int c : channels) out.push_back(channelTarget(c));
    return out;
}

}  // namespace cakebake
