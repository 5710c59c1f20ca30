#pragma once
#include <functional>

#include "engine/core/Event.h"

namespace engine {

// Listeners added in code to a UI control's event. Listeners wired in data live beside it as a
// SceneEvent on the control, so that clearing the code listeners never drops what a template wired.
template <class... Args>
class UiEvent {
public:
    int addListener(std::function<void(Args...)> listener) { return event_.subscribe(std::move(listener)); }
    void removeListener(int id) { event_.unsubscribe(id); }
    void removeAllListeners() { event_.clear(); }
    void invoke(Args... args) const { event_.invoke(args...); }
    int listenerCount() const { return event_.count(); }

private:
    Event<Args...> event_;
};

}  // namespace engine
