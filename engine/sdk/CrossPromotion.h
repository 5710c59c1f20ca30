#pragma once
#include <memory>

namespace engine::sdk {

// The cross-promotion SDK: one promotional tile (a medium rectangle) placed in percent of the screen.
class CrossPromotion {
public:
    virtual ~CrossPromotion() = default;

    virtual void initialize() = 0;
    // x and y of the tile's top-left corner from the screen's top-left, width and height, all in percent
    // of the screen; the tile is turned by rotationDegrees about its centre.
    virtual void showMRec(float xPercent, float yPercent, float widthPercent, float heightPercent,
                          float rotationDegrees) = 0;
    virtual void hideMRec() = 0;
    virtual bool isShowing() const = 0;

    // The SDK of this run: the house stand-in unless one was installed.
    static CrossPromotion& shared();
    static void install(std::unique_ptr<CrossPromotion> sdk);
};

}  // namespace engine::sdk
