/*
 * Carries one GET request from its address to a recorded outcome. WebRequest is a movable handle
 * that owns a WebTransfer, and send() hands that transfer's raw pointer to the shared WebRequests
 * poller. Body bytes go through receive(), which fills either memory or a file, and finish()
 * settles the result, the error and the shared progress. A non-null easy pointer marks a running
 * transfer, which must be removed from the poller before it is freed.
 */
#include "engine/net/WebRequest.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "engine/net/Transfer.h"
#include "engine/net/WebRequests.h"

namespace engine {

// finish() clears bodySink, so a sink still open here belongs to a transfer that never reached an
// outcome.
WebTransfer::~WebTransfer() {
    if (!bodySink) return;
    std::fclose(bodySink);  // dropped while running: nothing whole was received
    std::error_code ec;
    std::filesystem::remove(bodyFile, ec);
}

bool WebTransfer::openSink() {
    if (bodyFile.empty()) return true;
    bodySink = std::fopen(bodyFile.c_str(), "wbe");
    if (!bodySink) sinkError = "cannot write " + bodyFile.string() + ": " + std::strerror(errno);
    return bodySink != nullptr;
}

bool WebTransfer::receive(const std::uint8_t* bytes, std::size_t count) {
    // Checked before anything is stored, so a piece that would cross the limit is refused whole:
    // with a limit of 100 and 90 received, 10 more bytes pass and 11 do not.
    if (received + count > limits.maxBodyBytes) {
        overLimit = true;
        return false;
    }
    if (bodySink) {
        if (std::fwrite(bytes, 1, count, bodySink) != count) {
            sinkError = "cannot write " + bodyFile.string() + ": " + std::strerror(errno);
            return false;
        }
    } else {
        body.insert(body.end(), bytes, bytes + count);
    }
    received += count;
    if (onBytes) onBytes(std::span<const std::uint8_t>(bytes, count));
    return true;
}

void WebTransfer::finish(Result outcome, std::string errorText) {
    if (bodySink) {
        // Closing flushes buffered bytes, so a full disk may show only here; that turns a success
        // into a connection error.
        const bool closed = std::fclose(bodySink) == 0;
        bodySink = nullptr;
        if (!closed && outcome == Result::Success) {
            outcome = Result::ConnectionError;
            errorText = "cannot write " + bodyFile.string() + ": " + std::strerror(errno);
        }
        std::error_code ec;
        if (outcome != Result::Success) std::filesystem::remove(bodyFile, ec);
    }
    // The reason noted by openSink() or receive() replaces the caller's text, but only for a
    // connection error.
    if (!sinkError.empty() && outcome == Result::ConnectionError) errorText = sinkError;
    result = outcome;
    error = std::move(errorText);
    progress->done = true;
    // A failed transfer is done too, but its value stays where it had got to.
    if (outcome == Result::Success) progress->value = 1.0f;
}

WebRequest::WebRequest(std::string url) : WebRequest(std::move(url), WebRequests::shared().defaultLimits()) {}

WebRequest::WebRequest(std::string url, const WebRequestLimits& limits) : transfer_(std::make_unique<WebTransfer>()) {
    transfer_->url = std::move(url);
    transfer_->limits = limits;
}

WebRequest::~WebRequest() {
    if (transfer_ && transfer_->easy) WebRequests::shared().remove(transfer_.get());
}

WebRequest::WebRequest(WebRequest&&) noexcept = default;

WebRequest& WebRequest::operator=(WebRequest&& other) noexcept {
    if (this != &other) {
        // The old transfer must leave the poller before the assignment below frees it.
        if (transfer_ && transfer_->easy) WebRequests::shared().remove(transfer_.get());
        transfer_ = std::move(other.transfer_);
    }
    return *this;
}

void WebRequest::send() {
    if (!transfer_ || transfer_->sent) return;
    // Set before the file is opened, so a failed open also uses up the request: it is done at once
    // and never reaches the poller.
    transfer_->sent = true;
    if (!transfer_->openSink()) {
        transfer_->finish(Result::ConnectionError, transfer_->sinkError);
        return;
    }
    WebRequests::shared().add(transfer_.get());
}

void WebRequest::streamBodyTo(std::filesystem::path file, std::function<void(std::span<const std::uint8_t>)> onBytes) {
    if (!transfer_ || transfer_->sent) return;
    transfer_->bodyFile = std::move(file);
    transfer_->onBytes = std::move(onBytes);
}

std::uintmax_t WebRequest::bodySize() const { return transfer_ ? transfer_->received : 0; }

void WebRequest::abort() {
    if (!transfer_ || !transfer_->easy) return;
    WebRequests::shared().remove(transfer_.get());
    transfer_->finish(Result::ConnectionError, "Request aborted");
}

// Lets the accessors that return references work on a moved-from request, whose transfer_ is null.
static const WebTransfer& emptyTransfer() {
    static const WebTransfer empty;
    return empty;
}

const std::string& WebRequest::url() const { return transfer_ ? transfer_->url : emptyTransfer().url; }
bool WebRequest::sent() const { return transfer_ && transfer_->sent; }
bool WebRequest::isDone() const { return transfer_ && transfer_->progress->done; }
WebRequest::Result WebRequest::result() const { return transfer_ ? transfer_->result : Result::InProgress; }
long WebRequest::responseCode() const { return transfer_ ? transfer_->responseCode : 0; }
const std::string& WebRequest::error() const { return transfer_ ? transfer_->error : emptyTransfer().error; }
const std::vector<std::uint8_t>& WebRequest::data() const { return transfer_ ? transfer_->body : emptyTransfer().body; }

std::string WebRequest::text() const {
    const std::vector<std::uint8_t>& bytes = data();
    return std::string(bytes.begin(), bytes.end());
}

float WebRequest::progress() const { return transfer_ ? transfer_->progress->value : 0.0f; }

std::shared_ptr<const WebProgress> WebRequest::progressHandle() const {
    return transfer_ ? transfer_->progress : nullptr;
}

WaitFor WebRequest::wait() const {
    if (!transfer_ || !transfer_->sent) return WaitFor{[] { return true; }};
    // The condition holds the shared progress rather than this request, so it stays valid if the
    // request is moved or destroyed. An unsent request is ready at once because nothing would set
    // done.
    std::shared_ptr<const WebProgress> progress = transfer_->progress;
    return WaitFor{[progress] { return progress->done; }};
}

std::string fileUrl(const std::filesystem::path& absolutePath) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out = "file://";
    for (unsigned char c : absolutePath.generic_string()) {
        const bool plain = std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace engine
