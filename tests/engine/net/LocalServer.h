#pragma once
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A real HTTP server on 127.0.0.1 at a free port, on its own thread. Register routes on http(), then
// start(). Handlers that must hang call hold(), which returns once release() is called or the server stops.
class LocalServer {
public:
    LocalServer() {
        http_.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
            std::lock_guard<std::mutex> lock(mutex_);
            paths_.push_back(request.path);
            return httplib::Server::HandlerResponse::Unhandled;
        });
        http_.set_keep_alive_max_count(1);
    }
    ~LocalServer() { stop(); }
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    httplib::Server& http() { return http_; }

    void start() {
        port_ = http_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { http_.listen_after_bind(); });
        // stop() only reaches a server that is already accepting.
        while (port_ > 0 && !http_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void stop() {
        release();
        if (thread_.joinable()) {
            http_.stop();
            thread_.join();
        }
    }

    int port() const { return port_; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

    int requestCount() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return static_cast<int>(paths_.size());
    }
    std::vector<std::string> paths() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return paths_;
    }
    int countOf(const std::string& path) const {
        std::lock_guard<std::mutex> lock(mutex_);
        int n = 0;
        for (const std::string& p : paths_) n += p == path;
        return n;
    }

    // For handlers: block until released.
    void hold() {
        std::unique_lock<std::mutex> lock(mutex_);
        ++holding_;
        released_.wait(lock, [this] { return open_; });
        --holding_;
    }
    int holding() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return holding_;
    }
    void release() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            open_ = true;
        }
        released_.notify_all();
    }
    // Later hold() calls block again.
    void closeGate() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = false;
    }

private:
    httplib::Server http_;
    std::thread thread_;
    int port_ = -1;
    mutable std::mutex mutex_;
    std::condition_variable released_;
    std::vector<std::string> paths_;
    bool open_ = false;
    int holding_ = 0;
};
