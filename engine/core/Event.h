#pragma once
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

// A multicast event. Handlers added while it fires are first called at the next invoke;
// handlers removed while it fires are not called any more.
template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    int subscribe(Handler handler) {
        handlers_.push_back({nextId_, std::make_shared<Handler>(std::move(handler))});
        return nextId_++;
    }

    void unsubscribe(int id) {
        for (auto it = handlers_.begin(); it != handlers_.end(); ++it) {
            if (it->id == id) {
                *it->handler = nullptr;
                handlers_.erase(it);
                return;
            }
        }
    }

    void clear() {
        for (auto& entry : handlers_) *entry.handler = nullptr;
        handlers_.clear();
    }

    void invoke(Args... args) const {
        const auto snapshot = handlers_;
        for (const auto& entry : snapshot)
            if (*entry.handler) (*entry.handler)(args...);
    }

    int count() const { return static_cast<int>(handlers_.size()); }

private:
    struct Entry {
        int id;
        std::shared_ptr<Handler> handler;
    };
    std::vector<Entry> handlers_;
    int nextId_ = 0;
};

}  // namespace engine
