// The browser's web requests: http and https through the emscripten fetch API, file:// addresses read
// from the in-page file system. Same interface and outcomes as the libcurl service.
#include <emscripten.h>
#include <emscripten/fetch.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/net/Transfer.h"
#include "engine/net/WebRequests.h"

namespace engine {

// A request starts in a task of its own after the frame that sent it: making the browser's request
// object costs about half a millisecond, which the frame should not carry.
struct WebRequests::Multi {
    std::vector<WebTransfer*> running;
    std::vector<WebTransfer*> queued;
    bool startScheduled = false;
    static void onDone(emscripten_fetch_t* fetch);
    static void startQueued(void*);
    static void start(WebTransfer* transfer);
};

namespace {

double nowSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "file:///a%20b" -> "/a b"; empty when the address is not a plain local path.
std::string filePath(const std::string& url) {
    const std::string rest = url.substr(7);
    if (rest.empty() || rest[0] != '/') return {};
    std::string path;
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '%' && i + 2 < rest.size() && hexValue(rest[i + 1]) >= 0 && hexValue(rest[i + 2]) >= 0) {
            path += static_cast<char>(hexValue(rest[i + 1]) * 16 + hexValue(rest[i + 2]));
            i += 2;
        } else {
            path += rest[i];
        }
    }
    return path.find('\0') == std::string::npos ? path : std::string{};
}

std::string limitText(const WebTransfer& transfer) {
    return "response body larger than " + std::to_string(transfer.limits.maxBodyBytes) + " bytes";
}

void readFile(WebTransfer& transfer) {
    const std::string path = filePath(transfer.url);
    std::FILE* file = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
    if (!file) {
        transfer.finish(WebRequest::Result::ConnectionError, "Couldn't read a file:// file");
        return;
    }
    char buffer[65536];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        if (!transfer.receive(reinterpret_cast<const std::uint8_t*>(buffer), n)) {
            std::fclose(file);
            transfer.body.clear();
            transfer.finish(WebRequest::Result::ConnectionError, limitText(transfer));
            return;
        }
    }
    std::fclose(file);
    transfer.finish(WebRequest::Result::Success, {});
}

WebTransfer* transferOf(emscripten_fetch_t* fetch) { return static_cast<WebTransfer*>(fetch->userData); }

void onProgress(emscripten_fetch_t* fetch) {
    WebTransfer* transfer = transferOf(fetch);
    if (!transfer) return;
    transfer->lastActivity = nowSeconds();
    if (fetch->totalBytes == 0) return;
    const float received = static_cast<float>(fetch->dataOffset + fetch->numBytes);
    transfer->progress->value = std::clamp(received / static_cast<float>(fetch->totalBytes), 0.0f, 1.0f);
}

// A fetch is closed only once its request has ended: this emscripten frees the fetch on close without
// aborting the request, whose late answer would then write into freed memory, and closing one that
// runs reports it failed once more. A transfer that leaves early is only detached from its fetch.
void closeWhenEnded(emscripten_fetch_t* fetch) {
    fetch->userData = nullptr;
    if (fetch->readyState == 4) emscripten_fetch_close(fetch);
}

}  // namespace

void WebRequests::Multi::onDone(emscripten_fetch_t* fetch) {
    WebTransfer* transfer = transferOf(fetch);
    if (!transfer) {
        closeWhenEnded(fetch);
        return;
    }
    transfer->responseCode = fetch->status;
    if (fetch->status == 0) {
        transfer->finish(WebRequest::Result::ConnectionError, "Couldn't connect to server");
    } else if (fetch->status >= 400) {
        transfer->finish(WebRequest::Result::ProtocolError, "HTTP/1.1 " + std::to_string(fetch->status) + " error");
    } else if (fetch->numBytes > transfer->limits.maxBodyBytes) {
        transfer->finish(WebRequest::Result::ConnectionError, limitText(*transfer));
    } else if (transfer->receive(reinterpret_cast<const std::uint8_t*>(fetch->data), fetch->numBytes)) {
        transfer->finish(WebRequest::Result::Success, {});
    } else {
        transfer->finish(WebRequest::Result::ConnectionError, limitText(*transfer));
    }
    // Out of the running list at once, as natively: its owner may drop it before the next poll, which
    // would then read the freed transfer.
    WebRequests::shared().remove(transfer);
    closeWhenEnded(fetch);
}

WebRequests& WebRequests::shared() {
    static WebRequests* service = new WebRequests();
    return *service;
}

WebRequests::WebRequests() : multi_(std::make_unique<Multi>()) {}

WebRequests::~WebRequests() = default;

void WebRequests::add(WebTransfer* transfer) {
    if (startsWith(transfer->url, "file://")) {
        readFile(*transfer);
        return;
    }
    if (!startsWith(transfer->url, "http://") && !startsWith(transfer->url, "https://")) {
        transfer->finish(WebRequest::Result::ConnectionError, "Protocol not supported");
        return;
    }
    // Marked as running for its owner (which removes a running transfer when it goes) until it starts.
    transfer->easy = &multi_->queued;
    transfer->lastActivity = nowSeconds();
    multi_->queued.push_back(transfer);
    if (!multi_->startScheduled) {
        multi_->startScheduled = true;
        emscripten_async_call(Multi::startQueued, nullptr, 0);
    }
}

void WebRequests::Multi::startQueued(void*) {
    Multi& multi = *WebRequests::shared().multi_;
    multi.startScheduled = false;
    const std::vector<WebTransfer*> starting = std::move(multi.queued);
    multi.queued.clear();
    for (WebTransfer* transfer : starting) start(transfer);
}

void WebRequests::Multi::start(WebTransfer* transfer) {
    transfer->easy = nullptr;
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, "GET");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.onsuccess = Multi::onDone;
    attr.onerror = Multi::onDone;
    attr.onprogress = onProgress;
    attr.userData = transfer;
    emscripten_fetch_t* fetch = emscripten_fetch(&attr, transfer->url.c_str());
    if (!fetch) {
        transfer->finish(WebRequest::Result::ConnectionError, "could not start the request");
        return;
    }
    if (transfer->progress->done) return;  // failed at once
    transfer->easy = fetch;
    WebRequests::shared().multi_->running.push_back(transfer);
}

void WebRequests::remove(WebTransfer* transfer) {
    if (transfer->easy == &multi_->queued) {  // not started yet: it never will be
        std::erase(multi_->queued, transfer);
        transfer->easy = nullptr;
        return;
    }
    auto& running = multi_->running;
    running.erase(std::remove(running.begin(), running.end(), transfer), running.end());
    if (!transfer->easy) return;
    // The request goes on unseen; its end closes the fetch.
    static_cast<emscripten_fetch_t*>(transfer->easy)->userData = nullptr;
    transfer->easy = nullptr;
}

void WebRequests::poll() {
    auto& running = multi_->running;
    // A transfer with no bytes for too long is ended, as a stalled socket would be.
    const double now = nowSeconds();
    for (WebTransfer* transfer : std::vector(running)) {
        const double allowed = std::max(1.0f, transfer->limits.stallSeconds + transfer->limits.connectSeconds);
        if (now - transfer->lastActivity > allowed) {
            remove(transfer);
            transfer->finish(WebRequest::Result::ConnectionError, "timed out: no data received");
        }
    }
}

void WebRequests::pollFor(int) { poll(); }  // the page cannot block; the browser delivers between frames

int WebRequests::activeCount() const { return static_cast<int>(multi_->running.size() + multi_->queued.size()); }

int WebRequests::attach(World& world) {
    return world.addEndOfFrameListener([this] { poll(); });
}

}  // namespace engine
