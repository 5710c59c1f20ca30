#pragma once
#include <filesystem>
#include <string>

#include "app/SilentServer.h"

namespace engine {
class App;
class Renderer;
class World;
}  // namespace engine

// Walks the real game through every screen a player can meet and writes each as DIR/<screen>.png (when
// something is rendered) and DIR/<screen>.json (the visible UI elements). The screens are reached by
// taps on named UI, as a script taps, and by the calls the game itself makes. Each play screen is also
// written with the colour aid on (<screen>-aid), and both as the three common colour-vision
// deficiencies see them (<screen>-deutan, -protan, -tritan).
class Gallery {
public:
    explicit Gallery(std::filesystem::path dir);
    Gallery(const Gallery&) = delete;
    Gallery& operator=(const Gallery&) = delete;

    // Content servers for the download screens: one that never answers, one that refuses connections.
    std::string silentServer() const;
    static constexpr const char* kRefusingServer = "http://127.0.0.1:9/";

    // Puts the director into the world and hooks the captures into the app's frames.
    void attach(engine::World& world, engine::App& app);
    bool finished() const;
    // Screens that could not be reached, as error lines; a run with any is a failed run.
    int missedScreens() const;

    // Called by the director.
    void capture(const std::string& screen);
    bool capturePending() const { return !pending_.empty(); }
    void noteMissed(const std::string& what);
    void markFinished() { finished_ = true; }

private:
    void writeJson(engine::World& world);
    void writeVisions(const engine::Renderer& renderer);

    std::filesystem::path dir_;
    std::string pending_;
    bool finished_ = false;
    int missed_ = 0;
    SilentServer silent_;
};
