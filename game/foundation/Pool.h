#pragma once
#include <map>
#include <memory>
#include <vector>

#include "engine/assets/Template.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

namespace Tessarin {

// Carried by every pooled object: its template and whether it is handed out.
class PooledItem : public engine::Component {
public:
    const char* typeName() const override { return "PooledItem"; }

    bool alive = true;
    int useCount = 0;
    std::shared_ptr<engine::Template> original;

protected:
    void awake() override;
    void onDestroy() override;
};

// Recycles objects made from templates: a given-back object is parked inactive in its template's free
// list, and the next request reuses the one parked last.
class Pool {
public:
    using TemplatePtr = std::shared_ptr<engine::Template>;

    static engine::GameObject* Instantiate(const TemplatePtr& prefab, engine::Transform* parent);
    static engine::GameObject* Instantiate(const TemplatePtr& prefab, const engine::Vec3& position,
                                           const engine::Quat& rotation, engine::Transform* parent);
    static void Destroy(engine::GameObject* object, bool shouldTrash);
    static bool IsPooled(const engine::GameObject* object);
    static void PrePopulatePool(const TemplatePtr& prefab, const std::vector<PooledItem*>* prePopulation);
    static void RegisterToPool(PooledItem* ppitem);

    static int poolCount();
    static int counting(const TemplatePtr& prefab);
    static engine::Transform* UnmanagedPooledObjectParent();
    // Forgets everything; for a new world (tests, a fresh run).
    static void Reset();

private:
    static void EnsurePoolMainHierarchyExists();
    static void CleanPool(std::vector<engine::Ref<engine::GameObject>>& list);
    static std::vector<engine::Ref<engine::GameObject>>& freeList(const TemplatePtr& prefab);
};

}  // namespace Tessarin
