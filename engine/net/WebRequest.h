#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Routine.h"

namespace engine {

struct WebTransfer;

// Bounds of one request. A server that accepts the connection and then sends nothing ends the request
// after stallSeconds instead of holding it for ever.
struct WebRequestLimits {
    float connectSeconds = 20.0f;
    float stallSeconds = 30.0f;  // whole seconds count; at least 1
    std::size_t maxBodyBytes = 256u * 1024u * 1024u;
};

// How far a request has come. Shared, so a progress display can keep reading it after the request is gone.
struct WebProgress {
    float value = 0.0f;  // 0 to 1
    bool done = false;
};

// One GET of an http, https or file address. It makes progress only while WebRequests polls (once per frame
// from the world it is attached to), so everything stays on the main thread. Dropping a request aborts it.
//   WebRequest request(url);
//   request.send();
//   co_await request.wait();
//   if (request.succeeded()) use(request.data());
class WebRequest {
public:
    enum class Result { InProgress, Success, ConnectionError, ProtocolError };

    explicit WebRequest(std::string url);
    WebRequest(std::string url, const WebRequestLimits& limits);
    ~WebRequest();
    WebRequest(WebRequest&&) noexcept;
    WebRequest& operator=(WebRequest&&) noexcept;
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    // Starts the transfer; a second call does nothing.
    void send();
    // Before send(): the body goes to `file` (made or replaced) as it arrives instead of into data(),
    // each piece shown to `onBytes` on the way, so that a large body never sits in memory whole. The
    // file is removed when the request does not succeed; writing it failing is a connection error.
    void streamBodyTo(std::filesystem::path file, std::function<void(std::span<const std::uint8_t>)> onBytes = {});
    // Ends a running transfer as a connection error "Request aborted".
    void abort();

    const std::string& url() const;
    bool sent() const;
    bool isDone() const;
    Result result() const;
    bool succeeded() const { return result() == Result::Success; }
    // No answer: refused, unreachable, timed out, cut off, too large, a missing file.
    bool isNetworkError() const { return result() == Result::ConnectionError; }
    // An answer with a status of 400 or more.
    bool isHttpError() const { return result() == Result::ProtocolError; }
    long responseCode() const;  // 0 for file addresses and when there was no answer
    const std::string& error() const;  // empty on success

    const std::vector<std::uint8_t>& data() const;  // empty when the body went to a file
    std::uintmax_t bodySize() const;                // bytes received, wherever they went
    std::string text() const;

    float progress() const;
    std::shared_ptr<const WebProgress> progressHandle() const;

    // For routines: co_await request.wait(). Ready at once when the request was never sent.
    WaitFor wait() const;

private:
    std::unique_ptr<WebTransfer> transfer_;
};

// The file address of an absolute path: file:///dir/name with unsafe characters percent-encoded.
std::string fileUrl(const std::filesystem::path& absolutePath);

}  // namespace engine
