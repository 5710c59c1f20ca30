/*
 * Keeps a tree of local poses and derives world poses from it on demand. Setters store local
 * values and mark the node and its subtree dirty; reading the matrix rebuilds it, ancestors first,
 * and caches it. World-space setters convert through the parent and end in the local setters. Tree
 * edits keep three things in step: the parent pointer, the parent's child list and the world's
 * list of roots, which holds the parentless objects.
 */
#include "engine/core/Transform.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace engine {

void Transform::markDirty() {
    // A node is clean only once its ancestors are (its matrix needs theirs), so a dirty one has a dirty
    // subtree whose versions moved since anyone last looked: moving a rig every frame walks it once.
    if (dirty_) return;
    dirty_ = true;
    ++version_;
    for (Transform* c : children_) c->markDirty();
}

// Brings the matrix up to date first, because markDirty counts only the step from clean to dirty.
// A caller that stored 5 from a node still dirty would miss the next move, since that move would
// leave the number at 5.
unsigned Transform::version() const {
    localToWorldMatrix();
    return version_;
}

void Transform::setLocalPosition(const Vec3& p) {
    localPosition_ = p;
    markDirty();
}
void Transform::setLocalRotation(const Quat& q) {
    // The matrix and the inverse rotations expect a unit quaternion, and repeated products drift
    // away from unit length.
    localRotation_ = glm::normalize(q);
    markDirty();
}
void Transform::setLocalScale(const Vec3& s) {
    localScale_ = s;
    markDirty();
}

Vec3 Transform::localEulerAngles() const { return toEulerDegrees(localRotation_); }
void Transform::setLocalEulerAngles(const Vec3& degrees) { setLocalRotation(eulerDegrees(degrees)); }

const Mat4& Transform::localToWorldMatrix() const {
    if (dirty_) {
        // Applied right to left to a point: scale, then rotation, then translation.
        Mat4 local = glm::translate(Mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                     glm::scale(Mat4(1.0f), localScale_);
        world_ = parent_ ? parent_->localToWorldMatrix() * local : local;
        dirty_ = false;
    }
    return world_;
}

Mat4 Transform::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

Vec3 Transform::position() const { return Vec3(localToWorldMatrix()[3]); }

// Composed from the quaternions up the chain rather than taken from the matrix, where scale is
// mixed into the axes.
Quat Transform::rotation() const {
    return parent_ ? glm::normalize(parent_->rotation() * localRotation_) : localRotation_;
}

Vec3 Transform::eulerAngles() const { return toEulerDegrees(rotation()); }

// A plain product per axis: 2 under a parent of 3 gives 6. With a rotated child under unevenly
// scaled parents the matrix may hold a skew that three numbers can't express.
Vec3 Transform::lossyScale() const { return parent_ ? parent_->lossyScale() * localScale_ : localScale_; }

void Transform::setPosition(const Vec3& p) {
    setLocalPosition(parent_ ? parent_->inverseTransformPoint(p) : p);
}

void Transform::setRotation(const Quat& q) {
    setLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * q : q);
}

void Transform::setEulerAngles(const Vec3& degrees) { setRotation(eulerDegrees(degrees)); }

void Transform::setPositionAndRotation(const Vec3& p, const Quat& q) {
    setRotation(q);
    setPosition(p);
}

Vec3 Transform::forward() const { return rotation() * Vec3(0, 0, 1); }
Vec3 Transform::right() const { return rotation() * Vec3(1, 0, 0); }
Vec3 Transform::up() const { return rotation() * Vec3(0, 1, 0); }

// A w of 1 lets the matrix's translation apply to points; the vector versions below pass 0 to
// leave it out.
Vec3 Transform::transformPoint(const Vec3& p) const { return Vec3(localToWorldMatrix() * Vec4(p, 1.0f)); }
Vec3 Transform::inverseTransformPoint(const Vec3& p) const { return Vec3(worldToLocalMatrix() * Vec4(p, 1.0f)); }
Vec3 Transform::transformDirection(const Vec3& d) const { return rotation() * d; }
Vec3 Transform::inverseTransformDirection(const Vec3& d) const { return glm::inverse(rotation()) * d; }
Vec3 Transform::transformVector(const Vec3& v) const { return Vec3(localToWorldMatrix() * Vec4(v, 0.0f)); }
Vec3 Transform::inverseTransformVector(const Vec3& v) const { return Vec3(worldToLocalMatrix() * Vec4(v, 0.0f)); }

void Transform::lookAt(const Vec3& worldTarget, const Vec3& worldUp) {
    const Vec3 dir = worldTarget - position();
    // Closer than about a millionth of a unit there is no usable direction, so the rotation stays
    // as it was.
    if (sqrMagnitude(dir) < 1e-12f) return;
    setRotation(lookRotation(dir, worldUp));
}

// Self multiplies on the right, turning about the object's own axes; World multiplies the world
// rotation on the left, turning about the world's axes.
void Transform::rotate(const Vec3& eulerDegrees_, Space space) {
    const Quat q = eulerDegrees(eulerDegrees_);
    if (space == Space::Self)
        setLocalRotation(localRotation_ * q);
    else
        setRotation(q * rotation());
}

// Orbits the position, then turns the object by the same amount so that it keeps its side to the
// point. Half a turn about Y around the origin takes (2, 0, 0) to (-2, 0, 0).
void Transform::rotateAround(const Vec3& point, const Vec3& axis, float degrees) {
    const Quat q = angleAxis(degrees, axis);
    setPosition(point + q * (position() - point));
    setRotation(q * rotation());
}

// A Self delta is turned but not scaled, so its length is in world units whatever the object's
// scale.
void Transform::translate(const Vec3& delta, Space space) {
    setPosition(position() + (space == Space::Self ? transformDirection(delta) : delta));
}

Transform* Transform::child(int index) const {
    return (index >= 0 && index < childCount()) ? children_[index] : nullptr;
}

// Walks one path part per round: "arm/hand" finds the child arm, then hand beneath it. The first
// child with a matching name is taken without going back, so a second arm is not searched. An
// empty path gives null.
Transform* Transform::find(std::string_view path) const {
    const Transform* at = this;
    while (!path.empty() && at) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : at->children_)
            if (c->gameObject()->name() == part) {
                next = c;
                break;
            }
        at = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(at == this ? nullptr : at);
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

// An object counts as a child of itself, which setParent relies on to refuse becoming its own
// parent.
bool Transform::isChildOf(const Transform* other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == other) return true;
    return false;
}

int Transform::siblingIndex() const {
    if (parent_) {
        const auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
        return static_cast<int>(it - parent_->children_.begin());
    }
    const auto& roots = gameObject()->world()->roots();
    const auto it = std::find(roots.begin(), roots.end(), gameObject());
    return it == roots.end() ? 0 : static_cast<int>(it - roots.begin());
}

// Takes the entry out before clamping, so index is the final place: in [A, B, C], moving A to 1
// gives [B, A, C]. Roots are left where they are.
void Transform::setSiblingIndex(int index) {
    if (!parent_) return;
    auto& list = parent_->children_;
    list.erase(std::find(list.begin(), list.end(), this));
    index = std::clamp(index, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + index, this);
}

// The oversized index is clamped to the end of the list.
void Transform::setAsLastSibling() { setSiblingIndex(1 << 30); }
void Transform::setAsFirstSibling() { setSiblingIndex(0); }

void Transform::removeChild(Transform* child) {
    children_.erase(std::remove(children_.begin(), children_.end(), child), children_.end());
}

void Transform::setParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    if (parent && parent->isChildOf(this)) return;  // would make a cycle
    GameObject* self = gameObject();
    const bool wasActive = self->activeInHierarchy();
    // The world pose must be read before relinking, while the old parent still defines it.
    const Vec3 pos = position();
    const Quat rot = rotation();
    const Vec3 scale = lossyScale();

    if (parent_)
        parent_->removeChild(this);
    else
        self->world()->setRoot(self, false);
    parent_ = parent;
    if (parent_)
        parent_->children_.push_back(this);
    else
        self->world()->setRoot(self, true);

    if (worldPositionStays) {
        localRotation_ = parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * rot) : rot;
        const Vec3 parentScale = parent_ ? parent_->lossyScale() : Vec3(1.0f);
        // Divides the parent's scale out: a world scale of 6 under a parent of 2 becomes 3. On an
        // axis where the parent's scale is zero the world value is kept, which avoids dividing by
        // zero.
        localScale_ = Vec3(parentScale.x != 0 ? scale.x / parentScale.x : scale.x,
                           parentScale.y != 0 ? scale.y / parentScale.y : scale.y,
                           parentScale.z != 0 ? scale.z / parentScale.z : scale.z);
        markDirty();
        localPosition_ = parent_ ? parent_->inverseTransformPoint(pos) : pos;
    }
    // Needed even when the local values are kept, since a new parent alone changes the world
    // matrix.
    markDirty();
    // Activity depends on the ancestors, so it is worked out again under the new parent;
    // refreshActivation is given the state from before the move.
    self->updateActiveInHierarchy();
    self->refreshActivation(wasActive);
}

void Transform::detachChildren() {
    // A copy, because each setParent call removes an entry from children_.
    const auto kids = children_;
    for (Transform* c : kids) c->setParent(nullptr, true);
}

}  // namespace engine
