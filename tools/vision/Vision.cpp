/*
 * Simulates colour vision deficiencies on single colours and on RGBA buffers, and measures how far
 * apart two colours look. Both simulation routes decode sRGB to linear light, multiply by a 3x3
 * matrix chosen by the vision, then clamp and encode again. For a difference, both colours are
 * simulated first, converted to Lab and compared with CIEDE2000. The buffer filter holds its
 * matrix and a decoding table from construction, so applying it changes only the caller's pixels.
 */
#include "tools/vision/Vision.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vision {
namespace {

using Matrix = std::array<float, 9>;  // rows

// Machado, Oliveira and Fernandes (2009), severity 1.0, for linear RGB.
constexpr Matrix PROTAN{0.152286f,  1.052583f,  -0.204868f, 0.114503f, 0.786281f, 0.099216f,
                        -0.003882f, -0.048116f, 1.051998f};
constexpr Matrix DEUTAN{0.367322f, 0.860646f, -0.227968f, 0.280085f, 0.672501f, 0.047413f,
                        -0.011820f, 0.042940f, 0.968881f};
constexpr Matrix TRITAN{1.255528f, -0.076749f, -0.178779f, -0.078411f, 0.930809f, 0.147602f,
                        0.004733f, 0.691367f, 0.303900f};
constexpr Matrix IDENTITY{1, 0, 0, 0, 1, 0, 0, 0, 1};

// The reference points at a namespace constant, so it stays valid for the whole run. Normal falls
// out of the switch to the identity matrix.
const Matrix& matrixOf(Vision v) {
    switch (v) {
        case Vision::Deutan: return DEUTAN;
        case Vision::Protan: return PROTAN;
        case Vision::Tritan: return TRITAN;
        case Vision::Normal: break;
    }
    return IDENTITY;
}

float toLinear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }
float toSrgb(float c) {
    // The matrices have negative entries and rows that can exceed 1, so products leave the range:
    // pure green under PROTAN gives a red of 1.052583, which becomes 1 here. toByte relies on this
    // bound to fit its result in 8 bits.
    c = std::clamp(c, 0.0f, 1.0f);
    return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

void multiply(const Matrix& m, float& r, float& g, float& b) {
    const float x = m[0] * r + m[1] * g + m[2] * b;
    const float y = m[3] * r + m[4] * g + m[5] * b;
    const float z = m[6] * r + m[7] * g + m[8] * b;
    // Assigned only after all three sums are done, since each sum needs the original r, g and b.
    r = x, g = y, b = z;
}

std::uint8_t toByte(float srgb) { return static_cast<std::uint8_t>(std::lround(srgb * 255.0f)); }

constexpr double DEG = std::numbers::pi / 180.0;

}  // namespace

std::string_view visionName(Vision v) {
    switch (v) {
        case Vision::Deutan: return "deutan";
        case Vision::Protan: return "protan";
        case Vision::Tritan: return "tritan";
        case Vision::Normal: break;
    }
    return "normal";
}

std::optional<Vision> parseVision(std::string_view name) {
    // The match is exact and case-sensitive; an unknown or empty name gives nullopt rather than
    // Normal.
    for (Vision v : ALL_VISIONS)
        if (visionName(v) == name) return v;
    return std::nullopt;
}

engine::Color simulate(const engine::Color& srgb, Vision v) {
    // Returning early avoids the rounding and clamping of a decode and encode round trip.
    if (v == Vision::Normal) return srgb;
    float r = toLinear(srgb.r), g = toLinear(srgb.g), b = toLinear(srgb.b);
    multiply(matrixOf(v), r, g, b);
    return {toSrgb(r), toSrgb(g), toSrgb(b), srgb.a};
}

Lab toLab(const engine::Color& srgb) {
    const double r = toLinear(srgb.r), g = toLinear(srgb.g), b = toLinear(srgb.b);
    // sRGB primaries to XYZ, relative to the D65 white.
    const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
    const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
    // The cube root and the straight line meet at t = 216/24389, where both give 24/116, so Lab
    // has no jump in dark colours.
    auto f = [](double t) { return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0; };
    const double fx = f(x), fy = f(y), fz = f(z);
    return {static_cast<float>(116.0 * fy - 16.0), static_cast<float>(500.0 * (fx - fy)),
            static_cast<float>(200.0 * (fy - fz))};
}

float ciede2000(const Lab& x, const Lab& y) {
    const double l1 = x.l, a1 = x.a, b1 = x.b, l2 = y.l, a2 = y.a, b2 = y.b;
    const double c1 = std::hypot(a1, b1), c2 = std::hypot(a2, b2);
    const double cMean7 = std::pow((c1 + c2) / 2.0, 7.0);
    // g runs from 0.5 for greys down towards 0 at high chroma, so a is stretched by up to 1.5 near
    // the neutral axis.
    const double g = 0.5 * (1.0 - std::sqrt(cMean7 / (cMean7 + std::pow(25.0, 7.0))));
    const double a1p = (1.0 + g) * a1, a2p = (1.0 + g) * a2;
    const double c1p = std::hypot(a1p, b1), c2p = std::hypot(a2p, b2);
    auto hue = [](double b, double a) {
        if (a == 0.0 && b == 0.0) return 0.0;
        const double h = std::atan2(b, a) / DEG;
        return h < 0.0 ? h + 360.0 : h;
    };
    const double h1p = hue(b1, a1p), h2p = hue(b2, a2p);

    const double dL = l2 - l1, dC = c2p - c1p;
    double dh = 0.0;
    // A grey has no meaningful hue, so if either chroma is zero the hue difference stays 0.
    if (c1p * c2p != 0.0) {
        dh = h2p - h1p;
        // Takes the short way round the circle: hues 350 and 10 differ by -340, which becomes 20.
        if (dh > 180.0) dh -= 360.0;
        else if (dh < -180.0) dh += 360.0;
    }
    const double dH = 2.0 * std::sqrt(c1p * c2p) * std::sin(dh / 2.0 * DEG);

    const double lMean = (l1 + l2) / 2.0, cMeanP = (c1p + c2p) / 2.0;
    double hMean = h1p + h2p;
    // With a grey, the sum is left unhalved: its hue is 0, so the sum is the other colour's hue.
    // Otherwise hues 350 and 10 sum to 360 and average to 0, not 180.
    if (c1p * c2p != 0.0) {
        if (std::abs(h1p - h2p) <= 180.0) hMean /= 2.0;
        else hMean = hMean < 360.0 ? (hMean + 360.0) / 2.0 : (hMean - 360.0) / 2.0;
    }
    const double t = 1.0 - 0.17 * std::cos((hMean - 30.0) * DEG) + 0.24 * std::cos(2.0 * hMean * DEG) +
                     0.32 * std::cos((3.0 * hMean + 6.0) * DEG) - 0.20 * std::cos((4.0 * hMean - 63.0) * DEG);
    const double dTheta = 30.0 * std::exp(-std::pow((hMean - 275.0) / 25.0, 2.0));
    const double cMeanP7 = std::pow(cMeanP, 7.0);
    const double rC = 2.0 * std::sqrt(cMeanP7 / (cMeanP7 + std::pow(25.0, 7.0)));
    const double sL = 1.0 + 0.015 * (lMean - 50.0) * (lMean - 50.0) / std::sqrt(20.0 + (lMean - 50.0) * (lMean - 50.0));
    const double sC = 1.0 + 0.045 * cMeanP, sH = 1.0 + 0.015 * cMeanP * t;
    // Couples chroma and hue differences around hue 275, where dTheta peaks at 30 degrees;
    // elsewhere it fades towards 0.
    const double rT = -std::sin(2.0 * dTheta * DEG) * rC;
    const double lTerm = dL / sL, cTerm = dC / sC, hTerm = dH / sH;
    return static_cast<float>(std::sqrt(lTerm * lTerm + cTerm * cTerm + hTerm * hTerm + rT * cTerm * hTerm));
}

float distance(const engine::Color& x, const engine::Color& y, Vision v) {
    return ciede2000(toLab(simulate(x, v)), toLab(simulate(y, v)));
}

PixelFilter::PixelFilter(Vision v) : vision_(v), m_(matrixOf(v)) {
    // One entry per possible byte value, so apply can index with a raw channel and never calls pow
    // to decode.
    for (int i = 0; i < 256; ++i) linear_[static_cast<size_t>(i)] = toLinear(static_cast<float>(i) / 255.0f);
}

// Rewrites the buffer in place, which must hold at least 4 * pixelCount bytes. The fourth byte of
// each pixel is left alone.
void PixelFilter::apply(std::uint8_t* rgba, size_t pixelCount) const {
    if (vision_ == Vision::Normal) return;
    for (size_t p = 0; p < pixelCount; ++p, rgba += 4) {
        float r = linear_[rgba[0]], g = linear_[rgba[1]], b = linear_[rgba[2]];
        multiply(m_, r, g, b);
        rgba[0] = toByte(toSrgb(r)), rgba[1] = toByte(toSrgb(g)), rgba[2] = toByte(toSrgb(b));
    }
}

}  // namespace vision
