#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/assets/Material.h"
#include "engine/assets/Mesh.h"
#include "engine/assets/Texture.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "game/cake/PhaseController.h"

// A cream phase: the level's cream colours and their materials, the strands piped in it, and the
// target colours of the design the player is to reproduce, with the match against them.
class PhaseController_Icing : public PhaseController {
public:
    static constexpr int TEXMAP_RES = 512;

    PhaseController_Icing();
    ~PhaseController_Icing() override;
    const char* typeName() const override { return "PhaseController_Icing"; }
    void reflect(engine::Reflector& r) override;

    bool vertexCountTaken = false;  // keep the authored targetCount
    int defaultColorIndex = -1;     // base colour of the following flattening; -1 picks by painted amount
    std::vector<engine::Color> cols;  // colour i paints channel i
    std::vector<std::shared_ptr<engine::Material>> mats;
    engine::Ref<MorfMesh> targetChoppedMesh;
    std::shared_ptr<engine::Texture> texRef;  // 512 x 512, addressed by texture coordinates
    IcingList _oldIcings;
    engine::Ref<engine::GameObject> targetPreview;  // the copy of the cake body drawn on "SecondaryOnly"

    // Target colours per vertex of the cake body; none when the level has no design.
    const std::optional<std::vector<engine::Color>>& vcolorTargets() const { return vcolorTargets_; }
    void setTargets(std::optional<std::vector<engine::Color>> targets);
    // The target of every vertex of `body` read from a design texture by its texture coordinates.
    static std::vector<engine::Color> TargetsFromTexture(const engine::Mesh& body, const engine::Texture& design);

    void OnPhaseStart() override;
    // Share of vertices whose painted value of the target's dominant channel is within 0.5 of it;
    // 0.5 without targets.
    float CalculateIcingMatch() const;
    IcingList* oldIcings() override { return &_oldIcings; }

protected:
    void awake() override;

private:
    void prepareTargets();

    std::optional<std::vector<engine::Color>> vcolorTargets_;
    // What the match reads, worked out when the targets are set: per vertex, where its target's
    // dominant channel lies among the painted colours' floats (4 i + channel) and that channel's value.
    std::vector<std::uint32_t> matchAt_;
    std::vector<float> matchValue_;
};
