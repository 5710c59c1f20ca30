/*
 * Keeps a Bullet dynamics world in step with the engine's colliders and rigidbodies and answers
 * ray casts and trigger callbacks from it. Colliders are Bullet objects of their own, used by
 * queries and as static obstacles; the solid ones carried by a rigidbody are also gathered into
 * that body's compound shape, which does the colliding. A step copies transforms and settings into
 * Bullet, simulates, copies poses and velocities back, then compares trigger overlaps with those
 * of the step before. Replaced shapes wait in a retired list until the compounds have been
 * checked, so that order must stay. Ray casts sync the colliders first.
 */
#include "engine/physics/PhysicsWorld.h"

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

#include "engine/assets/Mesh.h"
#include "engine/assets/Resources.h"
#include "engine/assets/TextAsset.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/math/Ray.h"
#include "engine/physics/Collider.h"
#include "engine/physics/CollisionTree.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/TriangleTree.h"

namespace engine {
namespace {

// Bullet objects tell queries what they stand for through their user index.
constexpr int kColliderObject = 1;
constexpr int kBodyObject = 2;
// Longer rays lose float precision in Bullet; nothing in a scene is this far away.
constexpr float kLongestRay = 1.0e5f;

btVector3 toBt(const Vec3& v) { return {v.x, v.y, v.z}; }
btQuaternion toBt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
Vec3 toVec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
// Quat's constructor takes w first, Bullet's takes it last.
Quat toQuat(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

// The pose carries no scale, since Bullet transforms are rigid: shapes get the scale when built.
// The centre still goes through transformPoint, so a scaled object moves its offset centre along.
btTransform poseOf(const Transform& t, const Vec3& localCenter) {
    return btTransform(toBt(t.rotation()), toBt(t.transformPoint(localCenter)));
}

// Compares squared distance with squared eps to avoid a root. The quaternion dot is taken without
// its sign because q and -q are the same rotation.
bool closeTo(const btTransform& a, const btTransform& b) {
    const float eps = 1e-4f;  // loose enough for float noise after the body moved
    if ((a.getOrigin() - b.getOrigin()).length2() > eps * eps) return false;
    const btQuaternion qa = a.getRotation(), qb = b.getRotation();
    return std::abs(std::abs(qa.dot(qb)) - 1.0f) < eps;
}

// Bullet scales velocity by (1 - damping)^dt each step; drag here removes drag * dt of it per step.
float dampingForDrag(float drag, float dt) {
    // With drag 1 and dt 0.02, kept is 0.98 and the damping 1 - 0.98^50, about 0.636. Bullet then
    // scales by (1 - 0.636)^0.02, which is 0.98 again. Once drag * dt reaches 1, kept is 0 and the
    // velocity is damped away in a single step.
    const float kept = std::max(0.0f, 1.0f - std::max(0.0f, drag) * dt);
    return clamp01(1.0f - std::pow(kept, 1.0f / dt));
}

// A mesh's triangles and tree for Bullet, and the mesh for texture coordinates of hits.
struct MeshBake {
    std::shared_ptr<Mesh> mesh;
    // Compared with the mesh in the collider's shape to tell whether this bake still fits it.
    const Mesh* source = nullptr;
    std::unique_ptr<TriangleTree> tree;
};

// Returns null for a missing, empty or invalid mesh, and the collider then has no shape to hit.
// The tree is handed the bytes of the prebuilt file, or an empty span when there is none; a
// refused file costs a warning and a build, not the collider.
std::shared_ptr<MeshBake> bakeMesh(const std::shared_ptr<Mesh>& mesh, const std::string& owner) {
    if (!mesh || mesh->triangleCount() == 0) return nullptr;
    std::string why;
    if (!mesh->valid(&why)) {
        Log::error("Mesh collider on '" + owner + "' can't use mesh '" + mesh->name + "': " + why);
        return nullptr;
    }
    auto bake = std::make_shared<MeshBake>();
    bake->mesh = mesh;
    bake->source = mesh.get();
    // A mesh from the resources may come with its tree built by the content generator.
    std::shared_ptr<TextAsset> file;
    if (!mesh->resourcePath.empty()) file = Resources::load<TextAsset>(CollisionTree::pathFor(mesh->resourcePath));
    bake->tree = std::make_unique<TriangleTree>(*mesh, file ? file->bytes() : std::span<const std::uint8_t>());
    if (file && !bake->tree->fromFile()) {
        const std::string why = file->bytes().empty() ? "an empty file" : bake->tree->refusal();
        Log::warning("Collision tree of mesh '" + mesh->resourcePath + "' refused (" + why + "); built again");
    }
    return bake;
}

// What the world knows of one enabled collider: its Bullet object and the values last copied into
// it, which syncCollider compares with the live ones. The Bullet object points back at the entry,
// so entries must keep their address; they are held by unique_ptr for that.
struct ColliderEntry {
    Collider* collider = nullptr;
    btCollisionObject object;
    std::unique_ptr<btCollisionShape> shape;  // null: nothing to hit (no mesh, zero scale)
    std::shared_ptr<MeshBake> bake;
    unsigned bakeStamp = 0;  // the collider's mesh stamp the bake was taken for
    // The parameters and scale the current shape was built from. They are recorded even when no
    // shape came out, so a collider without one is not rebuilt at each sync.
    ColliderShape params;
    Vec3 scale{0.0f};
    bool built = false;
    unsigned transformVersion = 0;
    bool placed = false;
    // The body that carried the collider when last looked up; null makes a solid collider a static
    // obstacle.
    Rigidbody* body = nullptr;
    bool trigger = false;
    bool inWorld = false;
};

// One rigidbody and its Bullet counterpart. The compound points at shapes owned by the collider
// entries, and children remembers which ones and where, so pushBody can tell when it has to be
// rebuilt.
struct BodyEntry {
    struct Child {
        btCollisionShape* shape;
        btTransform local;
    };
    Rigidbody* rigidbody = nullptr;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> body;
    std::vector<Child> children;
    bool kinematic = false;
    float mass = 0.0f;
    // The transform's version right after pullBody wrote it. A different version at the next push
    // means something else moved the object.
    unsigned writtenVersion = 0;
    bool written = false;
};

// A shape replaced or dropped while a body's compound may still point at it; freed at the next body sync.
struct RetiredShape {
    std::unique_ptr<btCollisionShape> shape;
    // A scaled mesh shape refers to the tree's shape without owning it, so the tree has to last as
    // long.
    std::shared_ptr<MeshBake> bake;
};

// A trigger and a collider in it. Each side that was told of the enter is owed the exit.
struct TriggerPair {
    Collider* a;
    Collider* b;
    bool aEntered = false;
    bool bEntered = false;
};
using PairKey = std::pair<std::uint64_t, std::uint64_t>;

// Orders the two ids so that a pair has one key whichever side found it: ids 7 and 3 give (3, 7),
// as do 3 and 7.
PairKey keyOf(const Collider* a, const Collider* b) {
    return std::minmax(a->instanceId(), b->instanceId());
}

// Colliders of one object or one body do not trigger each other. Two colliders without a body are
// not related by that, hence the null check.
bool sameOwner(const ColliderEntry& a, const ColliderEntry& b) {
    if (a.collider->gameObject() == b.collider->gameObject()) return true;
    return a.body && a.body == b.body;
}

// Null for the compound bodies, which carry kBodyObject. Queries thus see the single colliders and
// do not report a carried collider twice.
ColliderEntry* entryOf(const btCollisionObject* object) {
    if (object->getUserIndex() != kColliderObject) return nullptr;
    return static_cast<ColliderEntry*>(object->getUserPointer());
}

struct RawHit {
    ColliderEntry* entry;
    float fraction;
    btVector3 normal;
    int triangle;
};

// Collects ray hits on colliders whose layer is in the mask: the nearest only, or the nearest per collider.
struct RayCollector : btCollisionWorld::RayResultCallback {
    RayCollector(unsigned mask, bool nearestOnly) : mask(mask), nearestOnly(nearestOnly) {}

    // Replaces Bullet's own group and mask test. That is why rays also reach triggers and carried
    // colliders, which link adds with group and mask 0.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const ColliderEntry* e = entryOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return e && (Layers::maskOf(e->collider->gameObject()->layer()) & mask) != 0;
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        ColliderEntry* e = entryOf(r.m_collisionObject);
        const btVector3 normal = normalInWorldSpace ? r.m_hitNormalLocal
                                                    : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // Shapes without triangles come with no shape info; -1 sends finish down its short path.
        const int triangle = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        const RawHit hit{e, r.m_hitFraction, normal, triangle};
        if (nearestOnly) {
            // Bullet offers only hits nearer than m_closestHitFraction, so the new one can replace
            // the old without a comparison. The returned fraction shortens the ray for the tests
            // that follow.
            hits.assign(1, hit);
            m_collisionObject = r.m_collisionObject;
            m_closestHitFraction = r.m_hitFraction;
            return r.m_hitFraction;
        }
        // A mesh can report several triangles along the ray; the one with the smallest fraction
        // stands for the collider.
        auto it = std::find_if(hits.begin(), hits.end(), [e](const RawHit& h) { return h.entry == e; });
        if (it == hits.end())
            hits.push_back(hit);
        else if (hit.fraction < it->fraction)
            *it = hit;
        m_collisionObject = r.m_collisionObject;
        // The fraction is returned unchanged, so the ray keeps its full length and colliders
        // behind this one are still found.
        return m_closestHitFraction;
    }

    unsigned mask;
    bool nearestOnly;
    std::vector<RawHit> hits;
};

// Lists the colliders that touch or overlap one trigger.
struct TriggerProbe : btCollisionWorld::ContactResultCallback {
    explicit TriggerProbe(ColliderEntry* self) : self(self) {}

    // Leaves out the trigger itself, bodies' compounds and colliders of the same owner. Like the
    // ray filter it ignores Bullet's groups, so two triggers can find each other.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const ColliderEntry* other = entryOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return other && other != self && other->inWorld && !sameOwner(*self, *other);
    }

    btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper* b, int, int) override {
        // Bullet may pass the trigger as either side, so the other one has to be picked out.
        const btCollisionObject* object =
            a->getCollisionObject() == &self->object ? b->getCollisionObject() : a->getCollisionObject();
        ColliderEntry* other = entryOf(object);
        // Called once per contact point; a collider touching at four points is listed once.
        if (other && std::find(found.begin(), found.end(), other) == found.end()) found.push_back(other);
        return 0;
    }

    ColliderEntry* self;
    std::vector<ColliderEntry*> found;
};

// Möller–Trumbore, both faces: distance along the ray and the weights of corners 1 and 2.
bool intersectTriangle(const Vec3& origin, const Vec3& dir, const Vec3& a, const Vec3& b, const Vec3& c, float& t,
                       float& u, float& v) {
    // Example: corners (0,0,0), (1,0,0), (0,1,0) and a ray from (0.25,0.5,-2) along +z. p is
    // (-1,0,0) and det -1, so u = 0.25; q is (0,-2,-0.5), so v = 0.5 and t = 2. The weights of the
    // corners are then 0.25, 0.25 and 0.5.
    const Vec3 e1 = b - a, e2 = c - a;
    const Vec3 p = glm::cross(dir, e2);
    const float det = glm::dot(e1, p);
    // A tiny determinant means a ray parallel to the triangle or a triangle without area. The sign
    // is ignored, so back faces count.
    if (std::abs(det) < 1e-12f) return false;
    const float inv = 1.0f / det;
    const Vec3 s = origin - a;
    u = glm::dot(s, p) * inv;
    const Vec3 q = glm::cross(s, e1);
    v = glm::dot(dir, q) * inv;
    t = glm::dot(e2, q) * inv;
    // Lets a hit on an edge or corner through although rounding puts it a hair outside. The
    // weights returned can therefore be slightly below 0 or above 1.
    const float slack = 1e-4f;
    return u >= -slack && v >= -slack && u + v <= 1.0f + slack && t >= 0.0f;
}

// Weights of a point on the triangle's plane.
Vec3 barycentricOf(const Vec3& p, const Vec3& a, const Vec3& b, const Vec3& c) {
    // Solves for the weights from dot products of the edges, which also drops any offset of the
    // point from the plane. denom is four times the squared area; when it is near zero the first
    // corner gets all the weight instead of a division by zero.
    const Vec3 v0 = b - a, v1 = c - a, v2 = p - a;
    const float d00 = glm::dot(v0, v0), d01 = glm::dot(v0, v1), d11 = glm::dot(v1, v1);
    const float d20 = glm::dot(v2, v0), d21 = glm::dot(v2, v1);
    const float denom = d00 * d11 - d01 * d01;
    if (std::abs(denom) < 1e-20f) return {1.0f, 0.0f, 0.0f};
    const float v = (d11 * d20 - d01 * d21) / denom;
    const float w = (d00 * d21 - d01 * d20) / denom;
    return {1.0f - v - w, v, w};
}

// Bullet's default pools hold 4096 contacts and as many pair algorithms, 4.5 MB cleared whenever a
// level's world is made; a cake needs far fewer, and the dispatcher allocates past a full pool.
btDefaultCollisionConstructionInfo smallPools() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 128;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 128;
    return info;
}

// The physics worlds by their engine World, and the gravity new ones start with. The references
// are weak so that the list does not keep a physics world alive.
struct Registry {
    std::vector<std::pair<const World*, std::weak_ptr<PhysicsWorld>>> worlds;
    Vec3 gravity{0.0f, -9.81f, 0.0f};
};

Registry& registry() {
    static Registry* r = new Registry();  // never freed: worlds may outlive static teardown
    return *r;
}

}  // namespace

// The Bullet world and all that is mirrored into it. Each Bullet member is built from those above
// it, so their order matters. The entries come after the world and are destroyed before it.
struct PhysicsWorld::Impl {
    btDefaultCollisionConfiguration configuration{smallPools()};
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};

    // In registration order, so that steps and trigger callbacks repeat run to run.
    std::vector<std::unique_ptr<ColliderEntry>> colliders;
    std::vector<std::unique_ptr<BodyEntry>> bodies;
    std::vector<RetiredShape> retired;
    // The trees of disabled colliders, until they are enabled again or destroyed: earlier layers are
    // switched off and on at every phase, and building a tree is the costliest thing a frame can do.
    struct ParkedBake {
        std::shared_ptr<MeshBake> bake;
        unsigned stamp;
    };
    // Keyed by address alone, so forget must drop the entry when a collider is destroyed; a new
    // collider at the same address would otherwise pick up the old tree.
    std::unordered_map<const Collider*, ParkedBake> parked;
    // The overlaps found by the last trigger update, with what each side has been told.
    std::map<PairKey, TriggerPair> pairs;
    // Set when a rigidbody comes or goes. The next sync then looks up the carrying body of
    // colliders that did not move, too.
    bool topologyChanged = true;
    Vec3 gravity = registry().gravity;

    // The world outlives the entries by member order and its destructor still visits the objects
    // it holds, so they have to leave it first.
    ~Impl() {
        for (auto& b : bodies)
            if (b->body) world.removeRigidBody(b->body.get());
        for (auto& e : colliders)
            if (e->inWorld) world.removeCollisionObject(&e->object);
    }

    ColliderEntry* find(const Collider* c) {
        for (auto& e : colliders)
            if (e->collider == c) return e.get();
        return nullptr;
    }
    BodyEntry* find(const Rigidbody* r) {
        for (auto& b : bodies)
            if (b->rigidbody == r) return b.get();
        return nullptr;
    }

    // Moves the shape out but only shares the tree: the entry keeps it, so a change of scale needs
    // a new scaled wrapper and not a new tree.
    void retire(ColliderEntry& e) {
        if (e.shape || e.bake) retired.push_back({std::move(e.shape), e.bake});
        e.shape.reset();
    }

    void unlink(ColliderEntry& e) {
        if (!e.inWorld) return;
        world.removeCollisionObject(&e.object);
        e.inWorld = false;
    }

    // Static solid colliders collide with bodies; triggers and colliders carried by a body are only
    // queried (the body's compound collides for them).
    void link(ColliderEntry& e) {
        // Shape, flags and filter are taken up when an object is added, so a change means removing
        // and adding it again. Without a shape the collider stays out of the world and no query
        // finds it.
        unlink(e);
        if (!e.shape) return;
        e.object.setCollisionShape(e.shape.get());
        e.object.setUserIndex(kColliderObject);
        e.object.setUserPointer(&e);
        const bool solid = !e.trigger && !e.body;
        e.object.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                                   (solid ? 0 : btCollisionObject::CF_NO_CONTACT_RESPONSE));
        // Static objects are masked out because two of them never need to be tested against each
        // other. Group and mask 0 keep the others out of the simulation's pairs altogether.
        const int group = solid ? btBroadphaseProxy::StaticFilter : 0;
        const int mask = solid ? (btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter) : 0;
        world.addCollisionObject(&e.object, group, mask);
        e.inWorld = true;
    }

    void buildShape(ColliderEntry& e, const ColliderShape& p, const Vec3& scale) {
        retire(e);
        e.params = p;
        e.scale = scale;
        e.built = true;
        const Vec3 s = glm::abs(scale);
        switch (p.kind) {
            case ColliderShape::Kind::None: break;
            case ColliderShape::Kind::Box: {
                const Vec3 half = glm::abs(p.size) * s * 0.5f;
                // Bullet keeps the margin inside the box and shrinks it for thin boxes.
                e.shape = std::make_unique<btBoxShape>(toBt(half));
                break;
            }
            case ColliderShape::Kind::Sphere:
                // A sphere can't be stretched, so the largest axis decides: radius 0.5 at scale
                // (1, 3, 2) becomes 1.5.
                e.shape = std::make_unique<btSphereShape>(std::abs(p.radius) * std::max({s.x, s.y, s.z}));
                break;
            case ColliderShape::Kind::Capsule: {
                const int axis = p.axis;
                // The radius follows the larger of the two axes across the capsule; for axis 1
                // those are 2 and 0.
                const float across = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
                const float radius = std::abs(p.radius) * across;
                // The collider's height includes both caps, Bullet's is only the straight part.
                // Height 2 with radius 0.5 leaves 1; height 1 with radius 1 would leave -1 and is
                // held at 0, which is a sphere.
                const float straight = std::max(0.0f, std::abs(p.height) * s[axis] - 2.0f * radius);
                if (axis == 0)
                    e.shape = std::make_unique<btCapsuleShapeX>(radius, straight);
                else if (axis == 2)
                    e.shape = std::make_unique<btCapsuleShapeZ>(radius, straight);
                else
                    e.shape = std::make_unique<btCapsuleShape>(radius, straight);
                break;
            }
            case ColliderShape::Kind::Mesh: {
                // The tree is built only when the mesh or its stamp differs. A tree taken back
                // from parked passes the same test, so one whose mesh was set anew meanwhile is
                // not reused.
                if (!e.bake || e.bake->source != p.mesh || e.bakeStamp != p.meshStamp) {
                    auto* meshCollider = dynamic_cast<MeshCollider*>(e.collider);
                    e.bake = meshCollider ? bakeMesh(meshCollider->sharedMesh, e.collider->name()) : nullptr;
                    e.bakeStamp = p.meshStamp;
                }
                // Scale is passed with its sign here, unlike for the other shapes, so that a
                // mirrored object gets a mirrored mesh. An axis scaled to almost nothing leaves
                // the collider without a shape.
                if (e.bake && s.x > 1e-6f && s.y > 1e-6f && s.z > 1e-6f)
                    e.shape = std::make_unique<btScaledBvhTriangleMeshShape>(e.bake->tree->shape(), toBt(scale));
                break;
            }
        }
    }

    // Brings one collider up to date and does only the work its changes ask for. The transform's
    // version stands for movement, so the body and the scale are not looked up for a collider at
    // rest, but the shape parameters and trigger flag are read at each call.
    void syncCollider(ColliderEntry& e, bool resolveBodies) {
        Collider* c = e.collider;
        Transform* t = c->transform();
        const unsigned version = t->version();
        const bool moved = !e.placed || version != e.transformVersion;
        bool relink = false;
        if (moved || resolveBodies) {
            Rigidbody* body = c->attachedRigidbody();
            if (body != e.body) {
                e.body = body;
                relink = true;
            }
        }
        const ColliderShape params = c->shape();
        const Vec3 scale = moved ? t->lossyScale() : e.scale;
        const bool rebuilt = !e.built || params != e.params || scale != e.scale;
        if (rebuilt) {
            buildShape(e, params, scale);
            relink = true;
        }
        if (c->isTrigger != e.trigger) {
            e.trigger = c->isTrigger;
            relink = true;
        }
        // A rebuild places the object as well, since the centre is part of the parameters and can
        // change without the transform moving. This has to come before link, because Bullet
        // computes the bounds from the pose when the object is added.
        if (moved || rebuilt) {
            e.object.setWorldTransform(poseOf(*t, e.params.center));
            e.transformVersion = version;
            e.placed = true;
        }
        if (relink)
            link(e);
        else if (moved && e.inWorld)
            world.updateSingleAabb(&e.object);
    }

    void syncColliders() {
        const bool resolve = topologyChanged;
        topologyChanged = false;
        for (auto& e : colliders) syncCollider(*e, resolve);
    }

    // Puts a body in the world with its current colliders, mass and kind.
    void rebuildBody(BodyEntry& b, std::vector<BodyEntry::Child> children, const btTransform& pose) {
        // The old body leaves the world before its compound is replaced, so the world does not
        // hold a body with a freed shape.
        if (b.body) world.removeRigidBody(b.body.get());
        b.children = std::move(children);
        b.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.children.size()));
        for (const auto& child : b.children) b.compound->addChildShape(child.local, child.shape);
        Rigidbody* rb = b.rigidbody;
        b.kinematic = rb->isKinematic;
        // Keeps the value as set on the component, not the clamped one below, because pushBody
        // compares it with the component again.
        b.mass = rb->mass;
        // Bullet takes mass 0 as immovable, which suits a kinematic body; a dynamic one is held at
        // 1e-4 or more to stay dynamic.
        const float mass = b.kinematic ? 0.0f : std::max(rb->mass, 1e-4f);
        btVector3 inertia(0, 0, 0);
        if (mass > 0) {
            b.compound->calculateLocalInertia(mass, inertia);
            // Bodies without colliders still turn when pushed: give them the inertia of a small ball.
            for (int i = 0; i < 3; ++i)
                if (!(inertia[i] > 1e-6f)) inertia[i] = 0.1f * mass;
        }
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, b.compound.get(), inertia);
        info.m_startWorldTransform = pose;
        b.body = std::make_unique<btRigidBody>(info);
        b.body->setInterpolationWorldTransform(pose);
        b.body->setUserIndex(kBodyObject);
        b.body->setUserPointer(&b);
        // Without this flag Bullet would put the world's gravity on the body when it is added;
        // pushBody sets it per body, following useGravity.
        b.body->setFlags(b.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        if (b.kinematic)
            b.body->setCollisionFlags(b.body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        // The body must not fall asleep, as velocities and forces are written to it from outside
        // at each step.
        b.body->forceActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(b.body.get());
        b.written = false;
    }

    // Copies a rigidbody into Bullet before the simulation. The colliders must be synced already:
    // their shapes and world poses are read here to place the compound's children.
    void pushBody(BodyEntry& b, float dt) {
        Rigidbody* rb = b.rigidbody;
        Transform* t = rb->transform();
        const btTransform pose = poseOf(*t, Vec3(0.0f));
        const btTransform inverse = pose.inverse();
        std::vector<BodyEntry::Child> children;
        // Triggers are left out because a compound's children are solid. Each pose is turned into
        // the body's space, where it stays the same while body and collider move together.
        for (auto& e : colliders)
            if (e->body == rb && !e->trigger && e->shape)
                children.push_back({e->shape.get(), inverse * e->object.getWorldTransform()});
        // Shapes are compared by address. That works because a replaced shape is still held in
        // retired, so a new one can't have been given its address.
        const bool sameChildren =
            b.body && children.size() == b.children.size() &&
            std::equal(children.begin(), children.end(), b.children.begin(), [](const auto& x, const auto& y) {
                return x.shape == y.shape && closeTo(x.local, y.local);
            });
        if (!sameChildren || rb->isKinematic != b.kinematic)
            rebuildBody(b, std::move(children), pose);
        else if (rb->mass != b.mass && !b.kinematic)
            rebuildBody(b, std::move(b.children), pose);

        btRigidBody& body = *b.body;
        // Taken before the kinematic branch, which returns without applying them.
        const Rigidbody::PendingForces f = rb->takePendingForces();
        if (b.kinematic) {
            // Bullet derives the kinematic velocity from the last pose and this one.
            body.setWorldTransform(pose);
            return;
        }
        // The pose is written only after a rebuild or when something other than pullBody moved the
        // object. Otherwise Bullet goes on from its own pose, without a round trip through the
        // transform.
        if (!b.written || t->version() != b.writtenVersion) {
            body.setWorldTransform(pose);
            body.setInterpolationWorldTransform(pose);
        }
        // Velocities go first, since setting them overwrites what an impulse has added. They come
        // from the component, so changes made to it between steps take effect.
        body.setLinearVelocity(toBt(rb->velocity + f.velocityChange));
        body.setAngularVelocity(toBt(rb->angularVelocity + f.angularVelocityChange));
        body.applyCentralImpulse(toBt(f.impulse));
        body.applyTorqueImpulse(toBt(f.torqueImpulse));
        body.applyCentralForce(toBt(f.force));
        body.applyTorque(toBt(f.torque));
        body.setGravity(toBt(rb->useGravity ? gravity : Vec3(0.0f)));
        body.setDamping(dampingForDrag(rb->drag, dt), dampingForDrag(rb->angularDrag, dt));
    }

    // Copies the simulated pose and velocities back. Kinematic bodies are skipped because their
    // transform drives them.
    void pullBody(BodyEntry& b) {
        if (b.kinematic || !b.body) return;
        Rigidbody* rb = b.rigidbody;
        Transform* t = rb->transform();
        const btTransform& pose = b.body->getWorldTransform();
        rb->velocity = toVec(b.body->getLinearVelocity());
        rb->angularVelocity = toVec(b.body->getAngularVelocity());
        t->setPositionAndRotation(toVec(pose.getOrigin()), toQuat(pose.getRotation()));
        // Read after the transform was written, so that this write does not look like an outside
        // move at the next push.
        b.writtenVersion = t->version();
        b.written = true;
    }

    // Calls the trigger hook on every component of the collider's object, and of its body's object.
    void notify(Collider* self, Collider* other, bool enter) {
        GameObject* own = self->gameObject();
        Rigidbody* body = self->attachedRigidbody();
        GameObject* carrier = body ? body->gameObject() : nullptr;
        for (GameObject* g : {own, carrier == own ? nullptr : carrier}) {
            if (!g || g->destroying()) continue;
            // A copy of the component list, because a hook may add or remove components while it
            // is walked. For the same reason both sides are checked before each call.
            std::vector<Component*> list;
            for (const auto& c : g->components()) list.push_back(c.get());
            for (Component* c : list) {
                if (!other->alive()) return;
                if (!c->alive()) continue;
                if (enter)
                    c->onTriggerEnter(other);
                else
                    c->onTriggerExit(other);
            }
        }
    }

    // Finds the current overlaps, sends exits for the pairs that ended, then enters to the sides
    // not told yet. Works on poses after the simulation, so step calls it last.
    void updateTriggers() {
        std::map<PairKey, TriggerPair> now;
        for (auto& e : colliders) {
            if (!e->trigger || !e->inWorld) continue;
            TriggerProbe probe(e.get());
            world.contactTest(&e->object, probe);
            for (ColliderEntry* other : probe.found) {
                const PairKey key = keyOf(e->collider, other->collider);
                auto old = pairs.find(key);
                // A known pair keeps its flags and thus gets no second enter. When two triggers
                // find each other, the second emplace finds the key taken and changes nothing.
                now.emplace(key, old != pairs.end() ? old->second : TriggerPair{e->collider, other->collider});
            }
        }
        std::vector<TriggerPair> left;
        for (const auto& [key, pair] : pairs)
            if (!now.count(key)) left.push_back(pair);
        // Swapped in before any callback, so a handler that removes a collider edits the current
        // pairs.
        pairs = std::move(now);
        for (const TriggerPair& p : left) sendExits(p);
        // Handlers may add or remove colliders: walk the keys and look each pair up again.
        std::vector<PairKey> keys;
        for (const auto& [key, pair] : pairs) keys.push_back(key);
        for (const PairKey& key : keys) {
            auto it = pairs.find(key);
            if (it != pairs.end() && !it->second.aEntered) {
                // Marked before the call. If a's handler disables b, remove erases the pair and
                // sends a its exit, as aEntered is true; the second lookup then finds nothing, and
                // b hears neither enter nor exit.
                it->second.aEntered = true;
                notify(it->second.a, it->second.b, true);
            }
            it = pairs.find(key);
            if (it != pairs.end() && !it->second.bEntered) {
                it->second.bEntered = true;
                notify(it->second.b, it->second.a, true);
            }
        }
    }

    // A side whose object is being destroyed is skipped by notify.
    void sendExits(const TriggerPair& p) {
        // Checked again for the second side, because the first side's handler may have destroyed
        // either collider.
        if (p.aEntered && p.a->alive() && p.b->alive()) notify(p.a, p.b, false);
        if (p.bEntered && p.a->alive() && p.b->alive()) notify(p.b, p.a, false);
    }

    bool cast(const Ray& ray, float maxDistance, unsigned mask, bool nearestOnly, std::vector<RaycastHit>& out) {
        const Vec3 dir = safeNormalize(ray.direction);
        // Written as a negation so that a NaN distance is refused along with zero and negative
        // ones.
        if (dir == Vec3(0.0f) || !(maxDistance > 0.0f)) return false;
        // Lets the ray see what moved or changed since the last step.
        syncColliders();
        const float length = std::min(maxDistance, kLongestRay);
        const btVector3 from = toBt(ray.origin), to = toBt(ray.origin + dir * length);
        RayCollector collector(mask, nearestOnly);
        world.rayTest(from, to, collector);
        for (const RawHit& raw : collector.hits) {
            RaycastHit hit = finish(raw, ray.origin, dir, length);
            // finish may replace Bullet's distance with a slightly longer one, so the limit is
            // tested again.
            if (hit.distance <= maxDistance) out.push_back(hit);
        }
        std::sort(out.begin(), out.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
        return !out.empty();
    }

    // Turns a raw hit into the reported one. Bullet's fraction is a share of the cast length: 0.25
    // of 100 is a distance of 25. Hits without a triangle end there; mesh hits are refined below.
    RaycastHit finish(const RawHit& raw, const Vec3& origin, const Vec3& dir, float length) {
        RaycastHit hit;
        hit.collider = raw.entry->collider;
        hit.distance = raw.fraction * length;
        hit.point = origin + dir * hit.distance;
        hit.normal = safeNormalize(toVec(raw.normal));
        // Turned against the ray, so that a surface hit from behind also reports a normal facing
        // the origin.
        if (glm::dot(hit.normal, dir) > 0.0f) hit.normal = -hit.normal;
        const MeshBake* bake = raw.entry->bake.get();
        if (!bake || raw.triangle < 0 || raw.triangle * 3 + 2 >= static_cast<int>(bake->tree->indices().size())) return hit;

        // Redo the hit on the triangle itself, in world space: exact where Bullet's is approximate.
        const std::vector<int>& indices = bake->tree->indices();
        const std::vector<Vec3>& vertices = bake->tree->vertices();
        const int i0 = indices[raw.triangle * 3], i1 = indices[raw.triangle * 3 + 1], i2 = indices[raw.triangle * 3 + 2];
        // The tree's vertices are in mesh space, without the scale that the shape wrapper adds, so
        // the whole matrix is applied.
        const Mat4& m = hit.collider->transform()->localToWorldMatrix();
        const Vec3 a = Vec3(m * Vec4(vertices[i0], 1.0f));
        const Vec3 b = Vec3(m * Vec4(vertices[i1], 1.0f));
        const Vec3 c = Vec3(m * Vec4(vertices[i2], 1.0f));
        float t = 0, u = 0, v = 0;
        if (intersectTriangle(origin, dir, a, b, c, t, u, v)) {
            hit.distance = t;
            hit.point = origin + dir * t;
            hit.barycentricCoordinate = Vec3(1.0f - u - v, u, v);
        } else {
            // The exact test can miss at the rim of a triangle Bullet did hit. Bullet's distance
            // and point then stay and only the weights are worked out.
            hit.barycentricCoordinate = barycentricOf(hit.point, a, b, c);
        }
        const Vec3 face = safeNormalize(glm::cross(b - a, c - a));
        // A triangle without area has no normal of its own and keeps Bullet's.
        if (face != Vec3(0.0f)) hit.normal = glm::dot(face, dir) > 0.0f ? -face : face;
        hit.triangleIndex = raw.triangle;
        const auto& uv = bake->mesh->uv;
        const size_t n = uv.size();
        // A mesh may have no uv or fewer than vertices; the coordinate then stays zero. With uv
        // (0,0), (1,0), (0,1) and weights 0.25, 0.25, 0.5 it is (0.25, 0.5).
        if (static_cast<size_t>(std::max({i0, i1, i2})) < n) {
            const Vec3& w = hit.barycentricCoordinate;
            hit.textureCoord = uv[i0] * w.x + uv[i1] * w.y + uv[i2] * w.z;
        }
        return hit;
    }
};

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {
    impl_->world.setGravity(toBt(impl_->gravity));
}

PhysicsWorld::~PhysicsWorld() = default;

std::shared_ptr<PhysicsWorld> PhysicsWorld::find(const World* world) {
    if (!world) return nullptr;
    for (const auto& [owner, weak] : registry().worlds)
        if (owner == world)
            if (auto live = weak.lock()) return live;
    return nullptr;
}

// Finds or makes the physics world of an engine World. Expired entries go first, since a new World
// may be given the address of a destroyed one.
std::shared_ptr<PhysicsWorld> PhysicsWorld::of(World& world) {
    auto& worlds = registry().worlds;
    std::erase_if(worlds, [](const auto& entry) { return entry.second.expired(); });
    if (auto live = find(&world)) return live;
    std::shared_ptr<PhysicsWorld> made(new PhysicsWorld());
    worlds.emplace_back(&world, made);
    // The listener holds the only strong reference: the physics world goes when the World drops it.
    world.addFixedStepListener([made] { made->step(Time::fixedDeltaTime()); });
    return made;
}

// Live worlds need their own copy changed, because pushBody reads it at each step; the registry's
// value serves worlds made later.
void PhysicsWorld::setGravityEverywhere(const Vec3& gravity) {
    registry().gravity = gravity;
    for (const auto& [owner, weak] : registry().worlds)
        if (auto live = weak.lock()) {
            live->impl_->gravity = gravity;
            live->impl_->world.setGravity(toBt(gravity));
        }
}

Vec3 PhysicsWorld::currentGravity() { return registry().gravity; }

// Null and colliders already added are ignored. The collider is synced at once, so it can be hit
// before the next step, and a parked tree is handed over first to save building it.
void PhysicsWorld::add(Collider* collider) {
    if (!collider || impl_->find(collider)) return;
    auto entry = std::make_unique<ColliderEntry>();
    entry->collider = collider;
    entry->trigger = collider->isTrigger;
    if (auto it = impl_->parked.find(collider); it != impl_->parked.end()) {
        entry->bake = std::move(it->second.bake);
        entry->bakeStamp = it->second.stamp;
        impl_->parked.erase(it);
    }
    impl_->colliders.push_back(std::move(entry));
    impl_->syncCollider(*impl_->colliders.back(), true);
}

// For a collider being switched off. Its tree is parked, its shape is retired because a compound
// may still point at it, and sides that were told of an enter get their exit.
void PhysicsWorld::remove(Collider* collider) {
    auto& list = impl_->colliders;
    auto it = std::find_if(list.begin(), list.end(), [collider](const auto& e) { return e->collider == collider; });
    if (it == list.end()) return;
    impl_->unlink(**it);
    if ((*it)->bake) impl_->parked[collider] = {(*it)->bake, (*it)->bakeStamp};
    impl_->retire(**it);
    list.erase(it);

    // Collected and erased before any handler runs, because a handler may change the pairs during
    // the walk.
    std::vector<TriggerPair> owed;
    for (auto p = impl_->pairs.begin(); p != impl_->pairs.end();) {
        if (p->second.a == collider || p->second.b == collider) {
            owed.push_back(p->second);
            p = impl_->pairs.erase(p);
        } else {
            ++p;
        }
    }
    for (const TriggerPair& p : owed) impl_->sendExits(p);
}

// Unlike remove, it parks nothing and sends no exits: the collider's tree and pairs are simply
// dropped. The shape is still retired for the sake of the body's compound.
void PhysicsWorld::forget(Collider* collider) {
    impl_->parked.erase(collider);
    auto& list = impl_->colliders;
    auto it = std::find_if(list.begin(), list.end(), [collider](const auto& e) { return e->collider == collider; });
    if (it != list.end()) {
        impl_->unlink(**it);
        impl_->retire(**it);
        list.erase(it);
    }
    std::erase_if(impl_->pairs, [collider](const auto& p) { return p.second.a == collider || p.second.b == collider; });
}

// Only registers the body; its Bullet counterpart is made at the next step by pushBody, which
// finds none and rebuilds.
void PhysicsWorld::add(Rigidbody* body) {
    if (!body || impl_->find(body)) return;
    auto entry = std::make_unique<BodyEntry>();
    entry->rigidbody = body;
    impl_->bodies.push_back(std::move(entry));
    impl_->topologyChanged = true;
}

void PhysicsWorld::remove(Rigidbody* body) {
    auto& list = impl_->bodies;
    auto it = std::find_if(list.begin(), list.end(), [body](const auto& b) { return b->rigidbody == body; });
    if (it == list.end()) return;
    if ((*it)->body) impl_->world.removeRigidBody((*it)->body.get());
    list.erase(it);
    // Colliders the body carried are looked up again at the next sync and, if solid and no longer
    // carried, linked as static obstacles.
    impl_->topologyChanged = true;
}

bool PhysicsWorld::raycast(const Ray& ray, RaycastHit& hit, float maxDistance, unsigned layerMask) {
    std::vector<RaycastHit> hits;
    // On a miss the caller's hit is left as it was.
    if (!impl_->cast(ray, maxDistance, layerMask, true, hits)) return false;
    hit = hits.front();
    return true;
}

std::vector<RaycastHit> PhysicsWorld::raycastAll(const Ray& ray, float maxDistance, unsigned layerMask) {
    std::vector<RaycastHit> hits;
    impl_->cast(ray, maxDistance, layerMask, false, hits);
    return hits;
}

void PhysicsWorld::step(float dt) {
    Impl& m = *impl_;
    m.syncColliders();
    for (auto& b : m.bodies) m.pushBody(*b, dt);
    // By now each compound points only at current shapes, so the replaced ones can go. Clearing
    // earlier would leave a body with freed children.
    m.retired.clear();
    if (!m.bodies.empty()) {
        // Zero substeps makes Bullet take a single step of exactly dt, with no time carried over.
        m.world.stepSimulation(dt, 0);
        for (auto& b : m.bodies) m.pullBody(*b);
        // Carried colliders follow the bodies to their new poses, which the trigger test needs.
        // Without bodies the simulation moves nothing and this is skipped.
        m.syncColliders();
    }
    m.updateTriggers();
}

int PhysicsWorld::colliderCount() const { return static_cast<int>(impl_->colliders.size()); }
int PhysicsWorld::bodyCount() const { return static_cast<int>(impl_->bodies.size()); }

}  // namespace engine
