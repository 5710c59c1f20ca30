#pragma once
#include "engine/assets/DataAsset.h"

// Debug switches published by the game manager for all subsystems.
class QuickSettings : public engine::DataAsset {
public:
    const char* typeName() const override { return "QuickSettings"; }
    void reflect(engine::Reflector& r) override {
        r.value("showEjectLog", showEjectLog);
        r.value("drawDebugRays", drawDebugRays);
    }

    bool showEjectLog = false;
    bool drawDebugRays = false;
};
