#pragma once
#include <memory>
#include <string>

#include "engine/assets/Material.h"
#include "engine/assets/Mesh.h"
#include "engine/assets/Template.h"
#include "engine/assets/Texture.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Math.h"

class PeelController;

// A protective film over the visible ring of the cake board that the player can peel off in strips,
// usually before the first cream goes on. It builds the film (a flat ring mesh with its texture,
// material and collider, on the layer "Board") on a child "Film" and hands it to a PeelController
// there; released ribbons are kept under a child "PeeledFilm", so they go with the level.
// The cake in front of the film hides it, so a drag over the cake pipes cream and never peels.
// Put it on the board, or on any object at the board's top surface: the film lies in its local XZ plane.
class BoardFilm : public engine::Component {
public:
    const char* typeName() const override { return "BoardFilm"; }
    void reflect(engine::Reflector& r) override;

    float innerRadius = 1.05f;  // just outside the cake's foot
    float outerRadius = 1.5f;   // the board's rim
    float lift = 0.003f;        // above the board, so the two never fight for depth
    engine::Color filmColor{0.80f, 0.90f, 1.0f, 0.55f};
    std::string layerName = "Board";
    int textureSize = 512;  // the peel brush is about 14 pixels across this
    int segments = 96;
    // The strip a ribbon is made of; a plain white strip when empty.
    std::shared_ptr<engine::Template> peelPrefab;

    // Share of the film still on the board, 1 when untouched, 0 when all peeled.
    float remainingFraction() const;

    static std::shared_ptr<engine::Mesh> makeRing(float innerRadius, float outerRadius, float lift, int segments);
    // Film colour with a soft diagonal sheen inside the ring, clear outside it; `filmPixels`, when
    // given, gets the count of pixels that hold film (alpha above 25).
    static std::shared_ptr<engine::Texture> makeFilmTexture(int size, float innerRadius, float outerRadius,
                                                            const engine::Color& color, int* filmPixels = nullptr);

    PeelController* peel() const { return peel_.get(); }

protected:
    void awake() override;
    void start() override;

private:
    std::shared_ptr<engine::Template> defaultStrip();
    engine::GameObject* childNamed(const char* childName);
    engine::Ref<PeelController> peel_;
    int filmPixels_ = 0;
};
