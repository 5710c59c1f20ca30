/*
 * Runs HTTP, HTTPS and file transfers on one libcurl multi handle, all on the thread that polls.
 * add() builds an easy handle for a transfer and registers it, poll() moves the registered
 * transfers forward, and writeBody hands arriving bytes to the transfer. When libcurl reports an
 * end, finishTransfer turns its code and the HTTP status into a result, and remove() then frees
 * the handle. The running list and the multi handle must agree, so both change together in add()
 * and remove().
 */
#include "engine/net/WebRequests.h"

#include <curl/curl.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/net/Transfer.h"

namespace engine {

struct WebRequests::Multi {
    // Stays null if curl_multi_init fails; add() then fails each request.
    CURLM* handle = nullptr;
    // Borrowed pointers: the service frees the easy handles, not the transfers, so a transfer must
    // be removed before it goes away.
    std::vector<WebTransfer*> running;
};

namespace {

// Runs inside curl_multi_perform, where libcurl does not allow a handle to be removed, so nothing
// called from here may reach remove().
size_t writeBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<WebTransfer*>(user);
    const size_t bytes = size * count;
    // Anything short of all of it makes libcurl end the transfer with a write error.
    return transfer->receive(reinterpret_cast<const std::uint8_t*>(data), bytes) ? bytes : 0;
}

void updateProgress(WebTransfer& transfer) {
    curl_off_t received = 0, expected = -1;
    curl_easy_getinfo(transfer.easy, CURLINFO_SIZE_DOWNLOAD_T, &received);
    curl_easy_getinfo(transfer.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &expected);
    // With no declared length libcurl gives -1 and the progress keeps its last value; 250 of 1000
    // bytes gives 0.25.
    if (expected > 0) {
        const double fraction = static_cast<double>(received) / static_cast<double>(expected);
        transfer.progress->value = static_cast<float>(std::clamp(fraction, 0.0, 1.0));
    }
}

// libcurl copies the URL but keeps the pointers to the transfer and its error buffer, so the
// transfer must stay at its address until remove().
CURL* makeEasy(WebTransfer* transfer) {
    CURL* easy = curl_easy_init();
    if (!easy) return nullptr;
    const WebRequestLimits& limits = transfer->limits;
    curl_easy_setopt(easy, CURLOPT_URL, transfer->url.c_str());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorBuffer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, writeBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer);
    // Keeps libcurl from using signals for timeouts, which is unsafe in a program with several
    // threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Frosting/0.1");
    // Only these schemes, and a redirect may never lead from the network onto the device's own files.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https,file");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 8L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // At least 1 ms, because 0 would select libcurl's long default timeout; 0.25 s becomes 250.
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(std::max(1.0f, limits.connectSeconds * 1000.0f)));
    // Under one byte per second for this long counts as a stall. The time is in whole seconds, so
    // 2.5 rounds up to 3, and 0 would turn the check off.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(std::max(1.0f, std::ceil(limits.stallSeconds))));
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBodyBytes));
    return easy;
}

std::string limitText(const WebTransfer& transfer) {
    return "response body larger than " + std::to_string(transfer.limits.maxBodyBytes) + " bytes";
}

void finishTransfer(WebTransfer& transfer, CURLcode code) {
    long status = 0;
    curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
    transfer.responseCode = status;
    if (code != CURLE_OK) {
        std::string text;
        // Tested first because a body refused in writeBody arrives here as a plain write error,
        // whose text would hide the cause.
        if (transfer.overLimit || code == CURLE_FILESIZE_EXCEEDED) text = limitText(transfer);
        else if (transfer.errorBuffer[0] != '\0') text = transfer.errorBuffer;
        else text = curl_easy_strerror(code);
        if (code == CURLE_OPERATION_TIMEDOUT) text = "timed out: " + text;
        transfer.finish(WebRequest::Result::ConnectionError, std::move(text));
    } else if (status >= 400) {
        transfer.finish(WebRequest::Result::ProtocolError, "HTTP/1.1 " + std::to_string(status) + " error");
    } else {
        transfer.finish(WebRequest::Result::Success, {});
    }
}

}  // namespace

WebRequests& WebRequests::shared() {
    // Never destroyed: requests held by other statics may still unregister during exit.
    static WebRequests* service = new WebRequests();
    return *service;
}

WebRequests::WebRequests() : multi_(std::make_unique<Multi>()) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    multi_->handle = curl_multi_init();
}

WebRequests::~WebRequests() {
    // Easy handles leave the multi handle before either is cleaned up, the order libcurl requires.
    for (WebTransfer* t : multi_->running) {
        curl_multi_remove_handle(multi_->handle, t->easy);
        curl_easy_cleanup(t->easy);
        t->easy = nullptr;
    }
    curl_multi_cleanup(multi_->handle);
}

// On failure the transfer is finished before this returns and never joins the list; otherwise its
// first network work waits for the next poll.
void WebRequests::add(WebTransfer* transfer) {
    CURL* easy = makeEasy(transfer);
    if (!easy || !multi_->handle) {
        if (easy) curl_easy_cleanup(easy);
        transfer->finish(WebRequest::Result::ConnectionError, "could not create the request");
        return;
    }
    if (curl_multi_add_handle(multi_->handle, easy) != CURLM_OK) {
        curl_easy_cleanup(easy);
        transfer->finish(WebRequest::Result::ConnectionError, "could not start the request");
        return;
    }
    transfer->easy = easy;
    multi_->running.push_back(transfer);
}

// Also cancels a running transfer, without calling finish(). A second call does nothing, since
// easy is null by then.
void WebRequests::remove(WebTransfer* transfer) {
    auto& running = multi_->running;
    running.erase(std::remove(running.begin(), running.end(), transfer), running.end());
    if (!transfer->easy) return;
    curl_multi_remove_handle(multi_->handle, transfer->easy);
    curl_easy_cleanup(transfer->easy);
    transfer->easy = nullptr;
}

void WebRequests::poll() {
    if (multi_->running.empty()) return;
    int stillRunning = 0;
    const CURLMcode code = curl_multi_perform(multi_->handle, &stillRunning);
    if (code != CURLM_OK) Log::error(std::string("web requests: ") + curl_multi_strerror(code));

    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_->handle, &queued)) {
        if (message->msg != CURLMSG_DONE) continue;
        WebTransfer* transfer = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&transfer));
        if (!transfer) continue;
        // Copied out now, since the message is no longer valid once remove() takes the handle off.
        const CURLcode result = message->data.result;
        updateProgress(*transfer);
        finishTransfer(*transfer, result);
        remove(transfer);
    }
    for (WebTransfer* transfer : multi_->running) updateProgress(*transfer);
}

// Returns at once when nothing runs, and may wake early on activity, so one call need not complete
// a transfer.
void WebRequests::pollFor(int milliseconds) {
    if (multi_->running.empty()) return;
    int events = 0;
    curl_multi_poll(multi_->handle, nullptr, 0, std::max(0, milliseconds), &events);
    poll();
}

int WebRequests::activeCount() const { return static_cast<int>(multi_->running.size()); }

int WebRequests::attach(World& world) {
    return world.addEndOfFrameListener([this] { poll(); });
}

}  // namespace engine
