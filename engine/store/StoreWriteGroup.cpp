/*
 * Pairs each beginGroup() with one endGroup(): commit() nulls the store pointer, so the
 * destructor's later call does nothing.
 */
#include "engine/store/StoreWriteGroup.h"

namespace engine {

StoreWriteGroup::StoreWriteGroup(PreferenceStore& store) : store_(&store) { store_->beginGroup(); }

StoreWriteGroup::~StoreWriteGroup() { commit(); }

void StoreWriteGroup::commit() {
    if (!store_) return;
    store_->endGroup();
    store_ = nullptr;
}

}  // namespace engine
