#pragma once
#include <string>

namespace engine {
class World;
}

// What the command line tells the scenes.
struct SceneSettings {
    bool keepLog = false;
    std::string dlcServer;
    std::string dataDir;
    int autoplayFrom = 0, autoplayTo = 0;
};

// The splash scene (build index 0) and the game scene (build index 1), built in code.
void registerScenes(engine::World& world, const SceneSettings& settings);
void buildSplashScene(engine::World& world);
void buildGameScene(engine::World& world, const SceneSettings& settings);
