#pragma once
#include <memory>

#include "engine/net/WebRequest.h"

namespace engine {

class World;

// The engine's web-request service: one libcurl multi handle, advanced without blocking by poll().
// A world drives it once per frame after attach(); tools and tests may call poll() or pollFor() themselves.
class WebRequests {
public:
    static WebRequests& shared();

    // Advances every running transfer without waiting and finishes the ones that ended.
    void poll();
    // Waits up to `milliseconds` for network activity, then polls. For loops outside a world.
    void pollFor(int milliseconds);
    int activeCount() const;

    // Polls at the end of every frame of `world`. Returns the listener id (World::removeEndOfFrameListener).
    int attach(World& world);

    // Limits given to requests made without their own.
    const WebRequestLimits& defaultLimits() const { return defaultLimits_; }
    void setDefaultLimits(const WebRequestLimits& limits) { defaultLimits_ = limits; }

    WebRequests(const WebRequests&) = delete;
    WebRequests& operator=(const WebRequests&) = delete;

private:
    friend class WebRequest;
    struct Multi;
    WebRequests();
    ~WebRequests();

    void add(WebTransfer* transfer);
    void remove(WebTransfer* transfer);

    std::unique_ptr<Multi> multi_;
    WebRequestLimits defaultLimits_;
};

}  // namespace engine
