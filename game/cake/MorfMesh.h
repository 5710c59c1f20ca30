#pragma once
#include <memory>
#include <string_view>
#include <vector>

#include "engine/assets/Mesh.h"
#include "engine/core/Component.h"
#include "engine/math/Math.h"
#include "engine/render/Camera.h"
#include "game/cake/GamePhase.h"
#include "game/cake/MorfStep.h"
#include "game/cake/OperationSettings.h"
#include "game/cake/VertexGroup.h"

namespace engine {
class MeshRenderer;
}
class IcingMatch;
class OperationController;

// The deformable cream surface: editable copies of a mesh's arrays that the tools paint and morph,
// a grid of vertex groups so that an operation looks only at vertices near the tool, and a chain of
// morph steps toward smoothed shapes.
class MorfMesh : public engine::Component {
public:
    const char* typeName() const override { return "MorfMesh"; }
    void reflect(engine::Reflector& r) override;
    bool call(std::string_view method) override;

    float localRadMult = 1.0f;
    std::vector<MorfStep> morfSteps;
    std::vector<MorfStep> morfStepArray;  // taken at the first phase start
    engine::MeshRenderer* meshFilter = nullptr;  // the mesh holder on this object
    engine::MeshRenderer* mRenderer = nullptr;
    bool verticesLoaded = false;
    float vCount = 0.0f;
    std::vector<VertexGroup> vertexGroupList;  // non-empty cells, ordered by x, then y, then z
    bool isPrimaryMesh = false;

    std::shared_ptr<engine::Mesh> mesh;  // this object's own editable instance
    std::vector<engine::Vec3> vertices;
    std::vector<engine::Vec3> normals;
    std::vector<engine::Color> vcolors;   // primary paint, one channel per cream colour
    std::vector<engine::Color> vcolors2;  // secondary, wider paint of a cream phase; not drawn
    std::vector<engine::Vec2> uvs;
    // The score over vcolors, told of each painted vertex. Code that writes vcolors itself calls
    // colorsEdited() afterwards.
    std::shared_ptr<IcingMatch> match;
    void colorsEdited();

    OperationController* opcon = nullptr;
    std::shared_ptr<OperationSettings> settings;
    // Squared distances.
    float groupCheckDistance = 0.0f;
    float r2Min = 0.0f, r2Max = 0.0f;
    float r1Max = 0.0f, r1Min = 0.0f;

    std::vector<std::vector<float>> vxMovementCompletion;  // per step, per vertex, 0..1
    unsigned completionVersion = 0;  // bumped whenever vxMovementCompletion changes
    std::vector<std::vector<engine::Vec3>> stateVerticesGrid;  // [0] base shape, [s + 1] step s
    std::vector<std::vector<engine::Vec3>> stateNormalsGrid;

    // Level preparation: builds the vertex groups with cells of `divs`; returns the vertex count.
    int RegisterVertices(float divs);
    void OnPhaseStart(OperationController* controller, GamePhase phase);
    // The editable copy of the holder's mesh, made ahead of the phase start (done then at the latest).
    void PrepareMesh();
    void ResetLoadedVcols(const std::vector<engine::Color>& vcols);
    void CheckSecondaryCols();
    // Eases every vertex still short of the end of the morph chain onto it over `seconds`: a finished
    // smoothing phase leaves no pits and steps behind. Vertices already at the end are not moved again.
    void SettleSmoothing(float seconds);

    // The tool operations; positions in this mesh's local frame unless said otherwise.
    void VertexPaintOperation_Sphere(const engine::Vec3& rchPoint, const engine::Vec3& travelVec,
                                     const engine::Vec3& travelOrigin);
    // `ray` in world space.
    void VertexPaintOperation_Tunnel(const engine::Ray& ray, float maxHalfHeight, const engine::Vec3& travelVec,
                                     const engine::Vec3& travelOrigin);
    // `hitNormal` and `ray` in world space; (completion sum, vertex count) on the primary mesh, else 0.
    engine::Vec2 VertexShiftOperation_Mixed(const engine::Vec3& hitNormal, const engine::Ray& ray, float maxHalfHeight);

    // Pushes the working arrays into the mesh.
    void writeColors();
    // A primary-mesh vertex the paint reached: counts fresh paint and widens the band edges along the stroke.
    void notePrimaryPaint(int i, float before, const engine::Vec3& travelVec, const engine::Vec3& travelOrigin);
    void writeShape();
    // Places vertex i along the chain by its step completions and updates its completion score.
    void placeOnChain(size_t i, bool inMesh);
    engine::Routine settle(float seconds);
    // Vertex v of the shape into the mesh, alone when the mesh is in step (all of it otherwise).
    void writeVertex(size_t v);

private:
    void findHolder();
    void ownMesh();  // the holder's editable copy of its mesh, with every per-vertex array there
    // Whether the mesh's colours are still the working colours as this component last wrote them, so
    // that a paint operation need write only the vertices it painted.
    bool meshHoldsColors() const;
    // After a paint operation wrote the vertices it painted into the mesh.
    void markColorsWritten();
    void noteColorsHeld();  // the mesh's colours are vcolors, as marked vertex by vertex
    // Ends a paint operation: the whole colours when the mesh did not hold them, else a change mark
    // if it painted any vertex.
    void finishPaint(bool inMesh, bool painted);

    // `workingIsBase`: the working vertices are the base shape of the grid, so they need no pass of their own.
    void measureGroupReach(bool workingIsBase);
    std::vector<char> stepAllowed_;  // scratch of the shift operation, one per step
    // The completion measure kept up to date vertex by vertex: each vertex's 1 - (1 - m)^3 and the sum.
    std::vector<float> vertexScore_;
    double scoreSum_ = 0.0;
    std::vector<float> groupReach_;  // per vertex group, the farthest any of its vertices' shapes lies from it
    std::weak_ptr<const engine::Mesh> colorsMesh_;  // the mesh and its colour version after the last write
    unsigned colorsVersion_ = 0;
};
