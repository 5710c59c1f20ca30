#pragma once
#include "engine/store/PreferenceStore.h"

namespace engine {

// Makes every write to one store, from construction until commit() or destruction, a single
// transaction: after a crash either all of them are on disk or none is. A group made while another
// one is open on the same store joins it, and the outer one commits. The store must outlive it.
class StoreWriteGroup {
public:
    explicit StoreWriteGroup(PreferenceStore& store = PreferenceStore::shared());
    ~StoreWriteGroup();
    StoreWriteGroup(const StoreWriteGroup&) = delete;
    StoreWriteGroup& operator=(const StoreWriteGroup&) = delete;

    // Ends this group; later writes are single transactions again (unless an outer group is open).
    void commit();

private:
    PreferenceStore* store_;
};

}  // namespace engine
