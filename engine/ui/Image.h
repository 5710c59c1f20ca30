#pragma once
#include <memory>

#include "engine/ui/Graphic.h"
#include "engine/ui/Sprite.h"

namespace engine {

enum class ImageType { Simple, Sliced, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };

// A coloured rectangle, optionally textured by a sprite: stretched (Simple), 9-sliced with fixed corners
// (Sliced), or cut to fillAmount for progress bars and timers (Filled).
class Image : public Graphic {
public:
    const char* typeName() const override { return "Image"; }
    void reflect(Reflector& r) override;

    std::shared_ptr<Sprite> sprite;
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    // Where the fill starts. Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top.
    // Radial360: 0 bottom, 1 right, 2 top, 3 left.
    int fillOrigin = 0;
    bool fillClockwise = true;
    float fillAmount = 1.0f;  // 0..1
    bool fillCenter = true;   // Sliced: draw the middle part
    bool preserveAspect = false;  // Simple and Filled: fit the sprite's aspect inside the rect, centred

    void populate(UiGeometry& out, const UiNode& node) override;
    // The rectangle actually covered, after preserveAspect.
    Rect drawRect(const Rect& rect) const;

private:
    void addSimple(UiGeometry& out, const Rect& r, const Color& c) const;
    void addSliced(UiGeometry& out, const Rect& r, const Color& c) const;
    void addFilled(UiGeometry& out, const Rect& r, const Color& c) const;
    void addRadial(UiGeometry& out, const Rect& r, const Color& c, float amount) const;
};

}  // namespace engine
