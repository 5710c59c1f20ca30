#pragma once
// Internal to engine/net: the state of one request, shared by WebRequest and the WebRequests poller.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/net/WebRequest.h"

namespace engine {

struct WebTransfer {
    using Result = WebRequest::Result;
    std::string url;
    WebRequestLimits limits;
    void* easy = nullptr;  // the libcurl easy handle (in the browser, the fetch) while the transfer runs
    double lastActivity = 0;  // seconds on a steady clock when bytes last arrived (browser stall watch)
    bool sent = false;
    bool overLimit = false;  // the body grew past limits.maxBodyBytes
    Result result = Result::InProgress;
    long responseCode = 0;
    std::string error;
    std::vector<std::uint8_t> body;
    std::shared_ptr<WebProgress> progress = std::make_shared<WebProgress>();
    char errorBuffer[256] = {};

    void finish(Result outcome, std::string errorText) {
        result = outcome;
        error = std::move(errorText);
        progress->done = true;
        if (outcome == Result::Success) progress->value = 1.0f;
    }
};

}  // namespace engine
