/*
 * Runs a local HTTP server whose answers a test can spoil one file at a time. A GET under
 * /Android/ looks up the fault and any replacement body for the file name, reads the packed file
 * when there is no replacement, and then shapes the answer by the fault. Tests change both tables
 * from their own thread while handlers read them, so a mutex guards them. The holding faults park
 * a handler until http().release() is called.
 */
#pragma once
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>

#include "engine/net/LocalServer.h"

// Serves a dlcpack folder at http://127.0.0.1:<port>/ and fails on purpose, per file name.
class ContentServer {
public:
    // Garbage, HtmlPage, FlippedByte and Truncated arrive with status 200 and a length that
    // matches their body, so only a look at the content can tell them from a good answer.
    enum class Fault {
        None,
        NotFound,       // 404
        ServerError,    // 500
        CutMidBody,     // promises the whole file, sends half and hangs up
        HoldMidBody,    // sends half, then waits for release() before hanging up
        Hold,           // says nothing until release()
        Garbage,        // a body of the right size that is not the file
        HtmlPage,       // a captive portal's sign-in page, with a 200
        FlippedByte,    // the file with one byte changed
        Truncated,      // the first half of the file, served as if it were all of it
    };

    // The route is registered before the server starts, so no request can find it missing. The
    // pattern captures a single path segment as the file name.
    explicit ContentServer(std::filesystem::path root) : root_(std::move(root)) {
        server_.http().Get(R"(/Android/([^/]+))", [this](const httplib::Request& request, httplib::Response& res) {
            serve(request.matches[1], res);
        });
        server_.start();
    }

    std::string base() const { return server_.base(); }
    LocalServer& http() { return server_; }

    void setFault(const std::string& file, Fault fault) {
        std::lock_guard<std::mutex> lock(mutex_);
        faults_[file] = fault;
    }
    // Leaves replacement bodies in place. A request that is already held keeps the fault it looked
    // up.
    void clearFaults() {
        std::lock_guard<std::mutex> lock(mutex_);
        faults_.clear();
    }
    // Serves `body` for `file` instead of the packed one.
    void setBody(const std::string& file, std::string body) {
        std::lock_guard<std::mutex> lock(mutex_);
        bodies_[file] = std::move(body);
    }

    int requests() const { return server_.requestCount(); }
    int requestsFor(const std::string& file) const { return server_.countOf("/Android/" + file); }
    std::vector<std::string> paths() const { return server_.paths(); }

private:
    // Both lookups are copied out under the lock, and the lock is dropped before any hold. Were it
    // kept, clearFaults() would block behind a held request and the test could never get to
    // release().
    void serve(const std::string& file, httplib::Response& res) {
        Fault fault = Fault::None;
        std::string body;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (auto it = faults_.find(file); it != faults_.end()) fault = it->second;
            if (auto it = bodies_.find(file); it != bodies_.end()) body = it->second;
        }
        // An empty replacement counts as none. A file absent from the folder gives 404 whatever
        // its fault.
        if (body.empty()) {
            std::ifstream in(root_ / "Android" / file, std::ios::binary);
            if (!in) {
                res.status = 404;
                return;
            }
            body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        switch (fault) {
            case Fault::None: res.set_content(body, "application/octet-stream"); return;
            case Fault::NotFound: res.status = 404; res.set_content("not here", "text/plain"); return;
            case Fault::ServerError: res.status = 500; res.set_content("broken", "text/plain"); return;
            case Fault::Hold:
                server_.hold();
                res.set_content(body, "application/octet-stream");
                return;
            case Fault::Garbage:
                for (char& c : body) c = static_cast<char>(c ^ 0x5A);
                res.set_content(body, "application/octet-stream");
                return;
            case Fault::HtmlPage:
                res.set_content("<!DOCTYPE html>\n<html><body>Sign in to continue</body></html>\n", "text/html");
                return;
            case Fault::FlippedByte:
                if (!body.empty()) body[body.size() / 2] = static_cast<char>(body[body.size() / 2] ^ 0x01);
                res.set_content(body, "application/octet-stream");
                return;
            case Fault::Truncated:
                res.set_content(body.substr(0, body.size() / 2), "application/octet-stream");
                return;
            case Fault::CutMidBody:
            case Fault::HoldMidBody: {
                const bool hold = fault == Fault::HoldMidBody;
                // Half the body goes out under the full length. For 1000 bytes the first call
                // writes 500; the next comes with offset 500 and returns false, which drops the
                // connection. The body is captured by value because the provider runs after
                // serve() has returned.
                res.set_content_provider(body.size(), "application/octet-stream",
                                         [this, body, hold](size_t offset, size_t, httplib::DataSink& sink) {
                                             if (offset > 0) return false;
                                             sink.write(body.data(), body.size() / 2);
                                             if (hold) server_.hold();
                                             return true;
                                         });
                return;
            }
        }
    }

    std::filesystem::path root_;
    LocalServer server_;
    std::mutex mutex_;
    std::map<std::string, Fault> faults_;
    std::map<std::string, std::string> bodies_;
};
