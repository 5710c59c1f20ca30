#pragma once
#include <memory>
#include <vector>

#include "engine/assets/Mesh.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Math.h"
#include "engine/render/MeshRenderer.h"

class IcingBuilder;
class PhaseController;
using IcingList = std::vector<std::unique_ptr<IcingBuilder>>;

// Finished strands are drawn as one mesh per colour instead of one draw call each. A strand handed to
// its phase (the one being piped stays apart) sends its vertices into its colour's mesh, then, from the
// next frame, its triangles, when the merged mesh takes over its drawing. Strands join one at a time,
// each frame adding at most JOIN_BYTES_PER_FRAME of them, so a long strand takes a few frames. Whatever
// changes in its own mesh afterwards (smoothing moves its rings, drops its caps) is copied into its part
// of the merged mesh, so it keeps deforming. The strands keep their objects and meshes; their renderers
// are disabled while the merged mesh draws them.
class StrandBatch : public engine::Component {
public:
    // A merged mesh takes strands up to this many vertices, so that an edit re-reads a bounded mesh.
    static constexpr std::size_t MAX_VERTICES = 1u << 16;
    // What joining strands may add to the merged meshes in one frame, well inside a frame's 64 KB.
    static constexpr std::size_t JOIN_BYTES_PER_FRAME = 32 * 1024;

    const char* typeName() const override { return "StrandBatch"; }

    // The batch of `phase`'s strands, made (under the first strand's parent) when it has none.
    static StrandBatch* of(PhaseController& phase);

    // Takes the strands handed over since the last frame and copies the edits of those it holds.
    void sync();

protected:
    void lateUpdate() override { sync(); }

private:
    // A strand's share of a merged mesh: room for the vertices and index entries it joined with.
    struct Slot {
        engine::Ref<engine::MeshRenderer> strand;
        engine::Transform* parent = nullptr;  // where its group lives
        std::shared_ptr<const engine::Mesh> source;  // what the strand drew when last copied
        engine::Mat4 toGroup{1.0f};
        glm::mat3 normalsToGroup{1.0f};  // the inverse transpose of toGroup, worked out once
        size_t group = 0;
        size_t firstVertex = 0, vertexRoom = 0, firstIndex = 0, indexRoom = 0;
        size_t vertexCount = 0;  // the strand's, when last copied
        size_t copied = 0, indexed = 0;  // vertices and index entries in, while joining
        unsigned versions[5] = {};
        unsigned anyVersion = 0;
        bool joined = false;  // its triangles are in, its own renderer is off
        bool shown = true;
        bool retired = false;  // its room left, empty; a larger copy lives further on
    };
    struct Group {
        engine::Transform* parent = nullptr;
        std::shared_ptr<engine::Material> material;
        int layer = 0;
        engine::Ref<engine::MeshRenderer> renderer;
        std::shared_ptr<engine::Mesh> mesh;
    };
    void take(IcingBuilder& strand);
    void queue(engine::MeshRenderer& strand, engine::Transform* parent);
    size_t groupFor(engine::MeshRenderer& strand, engine::Transform* parent);
    // Gives a waiting strand its rooms at the ends of its group's mesh.
    bool startJoin(size_t slot);
    // Moves a strand on its way in by what `allowance` leaves (vertices first, its triangles from the
    // next frame on); true once the merged mesh draws it.
    bool join(size_t slot, size_t& allowance);
    void moveToEnd(size_t slot);
    void refresh(size_t slot, size_t& allowance);
    void copyVertices(const Slot& slot, size_t first, size_t count);
    void writeIndices(const Slot& slot);

    engine::Ref<PhaseController> phase_;
    const IcingList* list_ = nullptr;
    size_t taken_ = 0;  // strands of the list looked at
    static constexpr size_t kNone = ~size_t{0};
    size_t joining_ = kNone;  // the slot on its way in, whose rooms end its group's arrays
    std::vector<Slot> slots_;
    std::vector<Group> groups_;
};
