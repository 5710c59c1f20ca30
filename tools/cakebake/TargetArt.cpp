/*
 * Turns a cake design into the images and vertex targets built from its colour indices. Both
 * texture builders walk the same square grid, ask colourAt which colour belongs at each texel's
 * surface point, and write a result per texel: targetTexture a channel colour, markTexture a grey
 * shade plus a part code in alpha. Pre-iced layers skip the textures and get their targets
 * straight from channel indices. Nothing is kept between calls.
 */
#include "tools/cakebake/TargetArt.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace cakebake {

engine::Color channelTarget(int channel) {
    engine::Color c(0.0f);
    // The mask keeps the index within the four components: 4 wraps to 0, and -1 becomes 3.
    c[channel & 3] = 1.0f;
    return c;
}

engine::Color channelTexel(int channel) {
    engine::Color c = channelTarget(channel);
    // Alpha is forced to 1 for every channel, so a texel of the fourth colour is told apart only
    // by its red, green and blue all being 0.
    c.a = 1.0f;
    return c;
}

std::shared_ptr<engine::Texture> targetTexture(const Design& design, int colourCount, float layerRadius) {
    constexpr int n = TARGET_TEXTURE_SIZE;
    auto t = std::make_shared<engine::Texture>(n, n, engine::Color(0.0f));
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // No half-texel offset here, unlike markTexture, which samples texel centres: texel
            // 256 stands for exactly 0.5.
            const engine::Vec2 uv(static_cast<float>(x) / n, static_cast<float>(y) / n);
            t->setPixel(x, y, channelTexel(colourAt(design, colourCount, surfaceAtUv(uv, layerRadius))));
        }
    t->name = "target";
    return t;
}

// Parts 0 to 3 give 0.875, 0.75, 0.625 and 0.5, so 1 stays free for texels off the surface; part 4
// shares the code of part 0.
float markPartAlpha(int part) { return 1.0f - static_cast<float>(part % 4 + 1) / 8.0f; }

std::shared_ptr<engine::Texture> markTexture(const Design& design, int colourCount, const Tier& tier) {
    constexpr int n = TARGET_TEXTURE_SIZE;
    constexpr float halfWidth = 0.022f;  // scene units
    constexpr float darkest = 0.7f;
    constexpr int shades = 6;  // few colours: the PNG stays small
    // Part index per texel; -1 off the surface, and the side and the top never compare with each other.
    std::vector<int> part(static_cast<size_t>(n) * n, -1);
    std::vector<char> onTop(part.size(), 0);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const engine::Vec2 uv((static_cast<float>(x) + 0.5f) / n, (static_cast<float>(y) + 0.5f) / n);
            const bool top = uv.y >= 0.5f;
            // The top is a disc of radius 0.25 around (0.5, 0.75); the corners outside it keep
            // part -1 and later stay white with alpha 1.
            if (top && std::hypot(uv.x - 0.5f, uv.y - 0.75f) > 0.25f) continue;
            const size_t i = static_cast<size_t>(y) * n + x;
            part[i] = colourAt(design, colourCount, surfaceAtUv(uv, tier.radius));
            onTop[i] = top;
        }
    // Scene units per texel: the sides wrap round the circumference and fill half the height, the top
    // disc's diameter is half the texture.
    const engine::Vec2 sideTexel(2.0f * std::numbers::pi_v<float> * tier.radius / n, 2.0f * tier.height / n);
    // The disc spans n / 2 texels for a width of 2 * radius, hence 4 * radius / n in both
    // directions.
    const engine::Vec2 topTexel(4.0f * tier.radius / n);
    auto t = std::make_shared<engine::Texture>(n, n, engine::Color(1.0f));
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const size_t i = static_cast<size_t>(y) * n + x;
            if (part[i] < 0) continue;
            const engine::Vec2 texel = onTop[i] ? topTexel : sideTexel;
            const int wx = static_cast<int>(std::ceil(halfWidth / texel.x));
            const int wy = static_cast<int>(std::ceil(halfWidth / texel.y));
            float nearest = halfWidth;
            for (int dy = -wy; dy <= wy; ++dy)
                for (int dx = -wx; dx <= wx; ++dx) {
                    const int yy = y + dy;
                    int xx = x + dx;
                    if (yy < 0 || yy >= n) continue;
                    // Adding n first keeps the remainder from going negative: column -1 becomes
                    // 511.
                    if (!onTop[i]) xx = (xx + n) % n;  // round the side's seam
                    else if (xx < 0 || xx >= n) continue;
                    const size_t j = static_cast<size_t>(yy) * n + xx;
                    if (part[j] < 0 || onTop[j] != onTop[i] || part[j] == part[i]) continue;
                    // The border lies half way to the texel of the other part.
                    nearest = std::min(nearest, 0.5f * glm::length(engine::Vec2(dx, dy) * texel));
                }
            // With no other part in reach, nearest is still halfWidth, strength is 0 and the texel
            // is white. A nearest of 0.0055 gives 0.75 * 6 = 4.5, floored to 4, so strength 4/6
            // and a shade of 1 - 0.3 * 4/6 = 0.8.
            const float strength = std::floor((1.0f - nearest / halfWidth) * shades) / shades;
            t->setPixel(x, y, engine::Color(engine::Vec3(1.0f - (1.0f - darkest) * strength), markPartAlpha(part[i])));
        }
    t->name = "marks";
    return t;
}

// Keeps order and length, so entry i is the target of vertex i. It uses channelTarget, not
// channelTexel: alpha stays 0 except for the fourth colour.
std::vector<engine::Color> bakedTargets(const std::vector<int>& channels) {
    std::vector<engine::Color> out;
    out.reserve(channels.size());
    for (int c : channels) out.push_back(channelTarget(c));
    return out;
}

}  // namespace cakebake
