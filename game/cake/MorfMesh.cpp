/*
 * Prepares a mesh for painting and morphing and carries edited data back into it. RegisterVertices
 * sorts the vertices into grid cells, and OnPhaseStart then takes an own copy of the mesh, fills
 * the working arrays and builds the morph shapes and group reaches from them. Edits go to the
 * working arrays first; the write methods copy them into the mesh and mark what changed. A
 * remembered mesh and colour version tell whether the mesh still shows the working colours, so
 * code that edits colours has to keep that record and the score up to date.
 */
#include "game/cake/MorfMesh.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/render/MeshRenderer.h"
#include "game/cake/IcingMatch.h"
#include "game/cake/OperationController.h"
#include "game/cake/TriList.h"

using engine::Color;
using engine::Vec3;

void MorfMesh::reflect(engine::Reflector& r) {
    r.value("localRadMult", localRadMult);
    r.list("morfSteps", morfSteps);
    r.value("verticesLoaded", verticesLoaded);
    r.value("vCount", vCount);
    r.list("vertexGroupList", vertexGroupList);
    r.value("isPrimaryMesh", isPrimaryMesh);
}

bool MorfMesh::call(std::string_view method) {
    if (method != "CheckSecondaryCols") return false;
    CheckSecondaryCols();
    return true;
}

void MorfMesh::findHolder() {
    if (!meshFilter) meshFilter = gameObject()->getComponent<engine::MeshRenderer>();
    if (!mRenderer) mRenderer = meshFilter;
}

// Works in two passes: the first finds each vertex's cell and the box around all cells, the second
// fills a dense grid over that box. With divs 0.5 an x of 1.2 becomes 2.4 and falls in cell 2. On
// failure it returns 0 and leaves the existing groups alone; the negated test also turns away a
// NaN divs.
int MorfMesh::RegisterVertices(float divs) {
    findHolder();
    if (!meshFilter || !meshFilter->mesh || !(divs > 0.0f)) {
        engine::Log::error("MorfMesh " + name() + " has no mesh to register");
        return 0;
    }
    const std::vector<Vec3>& source = meshFilter->mesh->vertices;
    std::vector<glm::ivec3> cells(source.size());
    glm::ivec3 low(0), high(0);  // the box always holds cell 0
    for (size_t i = 0; i < source.size(); ++i) {
        const glm::ivec3 c(engine::roundToInt(source[i].x / divs), engine::roundToInt(source[i].y / divs),
                           engine::roundToInt(source[i].z / divs));
        cells[i] = c;
        low = glm::min(low, c);
        high = glm::max(high, c);
    }

    TriList<VertexGroup> vertexGroups(low.x, high.x, low.y, high.y, low.z, high.z);
    for (int x = low.x; x <= high.x; ++x)
        for (int y = low.y; y <= high.y; ++y)
            for (int z = low.z; z <= high.z; ++z) vertexGroups(x, y, z) = VertexGroup(x, y, z, divs);
    for (size_t i = 0; i < source.size(); ++i) vertexGroups(cells[i].x, cells[i].y, cells[i].z).Add(static_cast<int>(i));

    vertexGroupList.clear();
    for (int i = 0; i < vertexGroups.length; ++i) {
        VertexGroup& g = vertexGroups[i];
        g.Consolidate();
        // Walking the grid in index order keeps the list in cell order, and dropping empty cells
        // spares the operations from testing them.
        if (!g.vertexIndices.empty()) vertexGroupList.push_back(std::move(g));
    }
    engine::Log::info("List Size = " + std::to_string(vertexGroupList.size()));

    verticesLoaded = true;
    vCount = static_cast<float>(source.size());
    return static_cast<int>(source.size());
}

void MorfMesh::PrepareMesh() {
    findHolder();
    // A missing mesh is passed over silently here; OnPhaseStart is the one that reports it.
    if (meshFilter && meshFilter->mesh) ownMesh();
}

void MorfMesh::ownMesh() {
    // The holder gets its own editable instance once; later starts keep working on it.
    if (meshFilter->mesh != mesh) {
        mesh = meshFilter->mesh->clone();
        meshFilter->mesh = mesh;
    }
    const size_t count = mesh->vertices.size();
    // A mesh without colours starts unpainted, with all channels at zero, and is marked so that
    // the new array gets noticed.
    if (mesh->colors.empty()) {
        mesh->colors.assign(count, Color(0.0f));
        mesh->markChanged(engine::MeshColors);
    }
    // Arrays the operations index by vertex must be there; content without them gets neutral ones.
    if (mesh->normals.size() != count) mesh->recalculateNormals();
    if (mesh->uv.size() != count) mesh->uv.assign(count, engine::Vec2(0.0f));
    if (mesh->colors.size() != count) mesh->colors.resize(count, Color(0.0f));
}

void MorfMesh::OnPhaseStart(OperationController* controller, GamePhase phase) {
    findHolder();
    if (!meshFilter || !meshFilter->mesh || !controller) {
        engine::Log::error("MorfMesh " + name() + " can't start: no mesh or no operation controller");
        return;
    }
    // Has to come before the arrays are copied below, because it supplies any missing normals, uvs
    // and colours and fixes the mesh they are written back to.
    ownMesh();
    const size_t count = mesh->vertices.size();
    opcon = controller;
    settings = controller->settings;
    groupCheckDistance = controller->groupCheckDistance;
    r1Min = controller->r_min;
    r1Max = controller->r_max;
    // These are squared distances, so four times the value means twice the radius. With r_max 1
    // and secondaryInnerRad 0.5, r2Max is 4 and r2Min is 1 + 3 * 0.25 = 1.75.
    r2Max = 4.0f * controller->r_max;
    r2Min = r1Max + (r2Max - r1Max) * settings->secondaryInnerRad * settings->secondaryInnerRad;

    vertices = mesh->vertices;
    vcolors = mesh->colors;
    colorsEdited();
    normals = mesh->normals;
    uvs = mesh->uv;
    // The secondary paint starts from the colours already on the mesh. Having one entry per vertex
    // is also what switches it on in the sphere operation.
    if (phase == GamePhase::AddCream) vcolors2 = mesh->colors;

    // Only the first start's step shapes are kept, so only it works them out; they move into the
    // grids, which are what the operations read.
    const bool firstStart = stateVerticesGrid.empty();
    if (firstStart) {
        stateVerticesGrid.assign(1, mesh->vertices);
        stateNormalsGrid.assign(1, mesh->normals);
        for (MorfStep& step : morfSteps) {
            step.Init(mesh);
            stateVerticesGrid.push_back(std::move(step.varray));
            stateNormalsGrid.push_back(std::move(step.narray));
            step.varray.clear();
            step.narray.clear();
        }
        // Copied only after the shapes have been moved out, so the copies carry the step
        // parameters without the large arrays.
        morfStepArray = morfSteps;
    }
    // Completions, scores and their sum return to zero together: the sum is only ever adjusted by
    // differences, so it would stay wrong if one were reset without the others.
    vxMovementCompletion.assign(morfStepArray.size(), std::vector<float>(count, 0.0f));
    ++completionVersion;
    stepAllowed_.assign(morfStepArray.size(), 0);
    vertexScore_.assign(count, 0.0f);
    scoreSum_ = 0.0;
    // Needs the grid built above. On the first start the working vertices equal the base shape, so
    // their own pass can be skipped.
    measureGroupReach(/*workingIsBase=*/firstStart);

    if (phase == GamePhase::AddCream) mRenderer->setEnabled(false);
    if (phase == GamePhase::Flatten) mRenderer->setEnabled(true);
}

void MorfMesh::measureGroupReach(bool workingIsBase) {
    // A shifted vertex lies between its base shape and its step shapes, so its farthest state bounds
    // how far it can stray from its group.
    groupReach_.assign(vertexGroupList.size(), 0.0f);
    for (size_t k = 0; k < vertexGroupList.size(); ++k) {
        const VertexGroup& g = vertexGroupList[k];
        float farthest = 0.0f;  // squared
        auto reach = [&](const Vec3& p) {
            const Vec3 d = p - g.groupPostion;
            farthest = std::max(farthest, glm::dot(d, d));
        };
        for (const int i : g.vertexIndices) {
            const size_t v = static_cast<size_t>(i);
            if (!workingIsBase && v < vertices.size()) reach(vertices[v]);  // else the base shape holds it
            for (const std::vector<Vec3>& state : stateVerticesGrid)
                if (v < state.size()) reach(state[v]);
        }
        // Squared distances are enough for the comparison; the root is taken once per group
        // because the shift operation adds this reach to a plain length.
        groupReach_[k] = std::sqrt(farthest);
    }
}

void MorfMesh::ResetLoadedVcols(const std::vector<Color>& vcols) {
    if (!mesh) return;
    vcolors = vcols;
    // A shorter list is padded with unpainted colours and a longer one is cut, so there is one
    // colour for each mesh vertex.
    vcolors.resize(mesh->vertices.size(), Color(0.0f));
    colorsEdited();
    writeColors();
}

void MorfMesh::CheckSecondaryCols() {
    if (vcolors2.size() != vcolors.size()) return;
    for (size_t i = 0; i < vcolors.size(); ++i) {
        const Color& c = vcolors[i];
        const float s = c.r + c.g + c.b + c.a;
        // Thinly painted vertices take on the secondary paint. The tenth power keeps the change
        // close to the edge: a sum of 0.9 still keeps about 35 percent of the primary colour,
        // while 0.5 keeps about 0.1 percent.
        if (s < 1.0f) vcolors[i] = engine::lerp(vcolors2[i], c, std::pow(s, 10.0f));
    }
    colorsEdited();
    writeColors();
}

void MorfMesh::colorsEdited() {
    if (match) match->invalidate();
}

void MorfMesh::writeColors() {
    if (!mesh) return;
    if (mesh->colors.size() != vcolors.size()) {
        mesh->colors = vcolors;
        markColorsWritten();
        return;
    }
    // Often most colours are as they were (a phase taking up the colours the last one left): only the
    // runs that differ are marked, so only they travel.
    std::vector<Color>& out = mesh->colors;
    // If only colours 3 to 5 of 10 differ, they are copied and marked as one run with first 3 and
    // length 3.
    for (size_t i = 0; i < vcolors.size();) {
        if (out[i] == vcolors[i]) {
            ++i;
            continue;
        }
        const size_t first = i;
        for (; i < vcolors.size() && out[i] != vcolors[i]; ++i) out[i] = vcolors[i];
        mesh->markChanged(engine::MeshColors, first, i - first);
    }
    noteColorsHeld();
}

bool MorfMesh::meshHoldsColors() const {
    // Neither pointer ordering before the other means both share one owner. This compares them
    // without locking the weak pointer, but two empty ones also match, hence the separate test of
    // mesh below.
    const bool same = !colorsMesh_.owner_before(mesh) && !mesh.owner_before(colorsMesh_);
    return mesh && same && mesh->version(engine::MeshColors) == colorsVersion_ && mesh->colors.size() == vcolors.size();
}

void MorfMesh::markColorsWritten() {
    mesh->markChanged(engine::MeshColors);
    noteColorsHeld();
}

void MorfMesh::noteColorsHeld() {
    // Call this after the last colour mark of a write, because the version noted here is what
    // meshHoldsColors() compares against later.
    colorsMesh_ = mesh;
    colorsVersion_ = mesh->version(engine::MeshColors);
}

void MorfMesh::writeVertex(size_t v) {
    // One vertex can be patched only if both arrays line up with the mesh; otherwise the whole
    // shape is replaced, which brings the sizes back into step.
    if (!mesh || mesh->vertices.size() != vertices.size() || mesh->normals.size() != normals.size()) {
        writeShape();
        return;
    }
    mesh->vertices[v] = vertices[v];
    mesh->normals[v] = normals[v];
    mesh->markChanged(engine::MeshPositions | engine::MeshNormals, v, 1);
}

void MorfMesh::writeShape() {
    if (!mesh) return;
    mesh->vertices = vertices;
    mesh->normals = normals;
    mesh->markChanged(engine::MeshPositions | engine::MeshNormals);
}
