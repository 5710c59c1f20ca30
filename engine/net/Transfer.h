#pragma once
// Internal to engine/net: the state of one request, shared by WebRequest and the WebRequests poller.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/net/WebRequest.h"

namespace engine {

struct WebTransfer {
    using Result = WebRequest::Result;
    std::string url;
    WebRequestLimits limits;
    void* easy = nullptr;  // the libcurl easy handle (in the browser, the fetch, or a mark until it starts) while it runs
    double lastActivity = 0;  // seconds on a steady clock when bytes last arrived (browser stall watch)
    bool sent = false;
    bool overLimit = false;  // the body grew past limits.maxBodyBytes
    Result result = Result::InProgress;
    long responseCode = 0;
    std::string error;
    std::vector<std::uint8_t> body;  // empty when the body goes to a file
    std::uintmax_t received = 0;     // bytes of the body so far
    std::filesystem::path bodyFile;  // where the body is written as it arrives, when set
    std::FILE* bodySink = nullptr;
    std::string sinkError;           // why the body could not be written
    std::function<void(std::span<const std::uint8_t>)> onBytes;
    std::shared_ptr<WebProgress> progress = std::make_shared<WebProgress>();
    char errorBuffer[256] = {};

    ~WebTransfer();
    // Opens the body file, when there is one; false with sinkError set when it cannot be made.
    bool openSink();
    // Takes the next piece of the body; false (overLimit or sinkError set) when it must end here.
    bool receive(const std::uint8_t* bytes, std::size_t count);
    // A failed transfer leaves no body file behind, and a body file that cannot be finished fails it.
    void finish(Result outcome, std::string errorText);
};

}  // namespace engine
