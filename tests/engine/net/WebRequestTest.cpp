/*
 * Exercises WebRequest against a real local HTTP server, a closed port and file addresses. A
 * request makes progress only when WebRequests::shared() is polled, so a test sends it and then
 * calls pump(), or attaches the requests to a World that polls them in tick(). The server answers
 * on its own thread, with one route for each kind of answer: normal, error status, cut short,
 * silent, large and redirected. As the shared poller serves all the tests, several check that no
 * active request is left behind.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "engine/core/Component.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/net/LocalServer.h"
#include "engine/net/WebRequests.h"
#include "engine/store/TempFolder.h"

using namespace engine;

namespace {

// Polls until the request is done or `limit` real seconds have passed.
bool pump(const WebRequest& request, double limit = 10.0) {
    // Uses the steady clock, so a change of the system time can't shorten or stretch the wait.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit);
    while (!request.isDone() && std::chrono::steady_clock::now() < end) WebRequests::shared().pollFor(10);
    // Asked again rather than assumed false on timeout, as the last poll may have finished the
    // request.
    return request.isDone();
}

// A port that was free a moment ago and has nobody listening now.
int closedPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so the port is 0 and bind() lets the system pick a free one; getsockname() then
    // reads back which.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    // The socket never listened, so a connection to this port is refused.
    close(fd);
    return ntohs(address.sin_port);
}

class WebRequestTest : public ::testing::Test {
protected:
    // Routes are registered before start(), which returns once the server accepts connections or
    // the port couldn't be bound.
    void SetUp() override {
        server.http().Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("hello world", "text/plain");
        });
        server.http().Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("no such file", "text/plain");
        });
        server.http().Get("/broken", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content("oops", "text/plain");
        });
        // Promises 1000 bytes, sends 100 and hangs up.
        server.http().Get("/cut", [](const httplib::Request&, httplib::Response& res) {
            // The provider is called with offset 0 first and sends 100 bytes. The next call has
            // offset 100, and returning false there makes the server give up with 900 bytes still
            // owed.
            res.set_content_provider(1000, "application/octet-stream",
                                     [](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (offset > 0) return false;
                                         const std::string part(100, 'x');
                                         sink.write(part.data(), part.size());
                                         return true;
                                     });
        });
        server.http().Get("/silent", [this](const httplib::Request&, httplib::Response& res) {
            // Blocks the server's handler until release(). The server's stop() calls that first,
            // so a test may end with this route still hanging.
            server.hold();
            res.set_content("late", "text/plain");
        });
        server.http().Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(5000, 'b'), "application/octet-stream");
        });
        server.http().Get("/redirect-to-file", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("file:///etc/hostname");
        });
        server.start();
    }

    // Destroyed with the fixture, after the test body's own requests are gone; its destructor
    // stops the server and joins the thread.
    LocalServer server;
};

TEST_F(WebRequestTest, ReportsSuccessAndHttpErrorsWithTheirStatus) {
    struct Case {
        const char* path;
        WebRequest::Result result;
        long code;
    };
    const Case cases[] = {
        {"hello", WebRequest::Result::Success, 200},
        {"missing", WebRequest::Result::ProtocolError, 404},
        {"broken", WebRequest::Result::ProtocolError, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        WebRequest request(server.base() + c.path);
        EXPECT_FALSE(request.isDone());
        request.send();
        ASSERT_TRUE(pump(request));
        EXPECT_EQ(request.result(), c.result);
        EXPECT_EQ(request.responseCode(), c.code);
        // The error text is empty exactly when the request succeeded, so an HTTP error status must
        // fill it.
        EXPECT_EQ(request.error().empty(), c.result == WebRequest::Result::Success);
        if (c.result == WebRequest::Result::Success) {
            EXPECT_EQ(request.text(), "hello world");
            EXPECT_FLOAT_EQ(request.progress(), 1.0f);
        } else {
            EXPECT_NE(request.error().find(std::to_string(c.code)), std::string::npos) << request.error();
        }
    }
    EXPECT_EQ(WebRequests::shared().activeCount(), 0);
}

TEST_F(WebRequestTest, ABodyCutShortIsANetworkError) {
    WebRequest request(server.base() + "cut");
    request.send();
    ASSERT_TRUE(pump(request));
    EXPECT_TRUE(request.isNetworkError()) << request.error();
    EXPECT_FALSE(request.error().empty());
    // Only 100 of the promised 1000 bytes came, so progress must not jump to the end just because
    // the request is done.
    EXPECT_LT(request.progress(), 1.0f);
}

TEST_F(WebRequestTest, ASilentServerEndsInAStallTimeout) {
    WebRequestLimits limits;
    limits.stallSeconds = 1.0f;
    WebRequest request(server.base() + "silent", limits);
    request.send();
    // The wait of 8 seconds is well above the stall limit of 1, so the request's own limit ends it
    // and not pump().
    ASSERT_TRUE(pump(request, 8.0));
    EXPECT_TRUE(request.isNetworkError());
    EXPECT_NE(request.error().find("timed out"), std::string::npos) << request.error();
}

TEST_F(WebRequestTest, AbortEndsARunningRequest) {
    WebRequest request(server.base() + "silent");
    request.send();
    while (server.holding() == 0) WebRequests::shared().pollFor(10);
    // The loop above polled until the handler was inside hold(), so the request is truly in
    // flight: received by the server but unanswered.
    request.abort();
    // Holds straight after abort(), without another poll.
    EXPECT_TRUE(request.isDone());
    EXPECT_TRUE(request.isNetworkError());
    EXPECT_EQ(request.error(), "Request aborted");
    EXPECT_EQ(WebRequests::shared().activeCount(), 0);
}

TEST_F(WebRequestTest, ABodyOverTheCapIsRefused) {
    WebRequestLimits limits;
    // The route sends 5000 bytes, five times this cap.
    limits.maxBodyBytes = 1000;
    WebRequest request(server.base() + "big", limits);
    request.send();
    ASSERT_TRUE(pump(request));
    EXPECT_TRUE(request.isNetworkError());
    EXPECT_NE(request.error().find("larger than 1000"), std::string::npos) << request.error();
}

// A body streamed to a file: every byte reaches the file and the watcher, none stays in memory, and
// a request that does not succeed leaves no file.
TEST_F(WebRequestTest, ABodyStreamedToAFileIsWholeOnSuccessAndGoneOtherwise) {
    TempFolder folder;
    const std::filesystem::path file = folder / "body.bin";
    std::string seen;
    WebRequest request(server.base() + "big");
    request.streamBodyTo(file, [&seen](std::span<const std::uint8_t> bytes) { seen.append(bytes.begin(), bytes.end()); });
    request.send();
    ASSERT_TRUE(pump(request));
    ASSERT_TRUE(request.succeeded()) << request.error();
    // The body went to the file, so data() is empty while bodySize() still counts all 5000 bytes.
    EXPECT_TRUE(request.data().empty());
    EXPECT_EQ(request.bodySize(), 5000u);
    EXPECT_EQ(seen, std::string(5000, 'b'));
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), seen);

    struct Case {
        const char* path;
        std::size_t limit;
    };
    // The first request left a complete file at this same path, so each failure must also clear
    // away what was there. The cap of 2^20 bytes is far above what "cut" and "missing" send, so
    // those two fail for their own reasons; only "big" runs into its cap of 1000.
    for (const Case c : {Case{"cut", 1u << 20}, Case{"missing", 1u << 20}, Case{"big", 1000}}) {
        SCOPED_TRACE(c.path);
        WebRequestLimits limits;
        limits.maxBodyBytes = c.limit;
        WebRequest failing(server.base() + c.path, limits);
        failing.streamBodyTo(file);
        failing.send();
        ASSERT_TRUE(pump(failing));
        EXPECT_FALSE(failing.succeeded());
        EXPECT_FALSE(std::filesystem::exists(file));
    }
    WebRequest nowhere(server.base() + "hello");
    // The parent folder is never made, so the file can't be opened although the server would
    // answer normally.
    nowhere.streamBodyTo(folder / "no-such-folder" / "body.bin");
    nowhere.send();
    ASSERT_TRUE(pump(nowhere));
    EXPECT_TRUE(nowhere.isNetworkError());
    EXPECT_NE(nowhere.error().find("cannot write"), std::string::npos) << nowhere.error();
}

TEST_F(WebRequestTest, ARedirectMayNotLeadToADeviceFile) {
    // The redirect leads from http to a file address. File addresses do work when asked for
    // directly, as a later test shows, so it is the change of scheme on redirect that must fail.
    WebRequest request(server.base() + "redirect-to-file");
    request.send();
    ASSERT_TRUE(pump(request));
    EXPECT_FALSE(request.succeeded());
    EXPECT_TRUE(request.data().empty());
}

TEST(WebRequestNoServer, ARefusedConnectionIsANetworkError) {
    const int port = closedPort();
    WebRequest request("http://127.0.0.1:" + std::to_string(port) + "/x");
    request.send();
    ASSERT_TRUE(pump(request));
    EXPECT_TRUE(request.isNetworkError());
    // No HTTP answer arrived, so there is no status to report.
    EXPECT_EQ(request.responseCode(), 0);
}

TEST(WebRequestFiles, ReadsFileAddressesAndReportsMissingFiles) {
    TempFolder folder;
    // The space and the plus sign both need escaping in an address: a space isn't allowed there,
    // and the plus must come out as %2B.
    const auto file = folder / "a level+1 file.bin";
    {
        std::ofstream out(file, std::ios::binary);
        // The length is given because the first byte is zero; without it the string would end
        // there and the file would be empty.
        out << std::string("\x00\x01\x02zip", 6);
    }
    EXPECT_EQ(fileUrl(file).find(' '), std::string::npos);
    EXPECT_NE(fileUrl(file).find("level%2B1"), std::string::npos);

    WebRequest found(fileUrl(file));
    found.send();
    ASSERT_TRUE(pump(found));
    EXPECT_TRUE(found.succeeded()) << found.error();
    EXPECT_EQ(found.data().size(), 6u);
    EXPECT_FLOAT_EQ(found.progress(), 1.0f);

    WebRequest missing(fileUrl(folder / "nothing.txt"));
    missing.send();
    ASSERT_TRUE(pump(missing));
    EXPECT_TRUE(missing.isNetworkError());
    EXPECT_FALSE(missing.error().empty());
}

// A routine waits for a request while the world polls it once per frame.
class Fetcher : public Component {
public:
    std::string url, text;
    bool finished = false;
    void start() override { startRoutine(fetch()); }
    // The request is a local of the coroutine, so it lives as long as the routine does. Destroying
    // the routine while it waits destroys the request too, which the last test relies on.
    Routine fetch() {
        WebRequest request(url);
        request.send();
        co_await request.wait();
        // Copied into the component before the request goes out of scope at the end of the
        // routine.
        text = request.text();
        finished = true;
    }
};

TEST_F(WebRequestTest, ARoutineAwaitsARequestPolledByTheWorld) {
    Time::reset();
    Time::useVirtualClock(true);
    World world;
    WebRequests::shared().attach(world);
    auto* fetcher = world.createObject("fetcher")->addComponent<Fetcher>();
    // Must be set before the first tick, as start() runs there and reads it.
    fetcher->url = server.base() + "hello";
    // Game time is virtual and the ticks take almost no real time, so the sleep gives the server
    // thread a chance to answer. 2000 frames of at least 1 ms wait about 2 seconds or more before
    // giving up.
    for (int frame = 0; frame < 2000 && !fetcher->finished; ++frame) {
        world.tick(1.0f / 60.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(fetcher->finished);
    EXPECT_EQ(fetcher->text, "hello world");
}

TEST_F(WebRequestTest, DestroyingTheOwnerReleasesTheRequest) {
    Time::reset();
    Time::useVirtualClock(true);
    World world;
    WebRequests::shared().attach(world);
    GameObject* object = world.createObject("fetcher");
    auto* fetcher = object->addComponent<Fetcher>();
    fetcher->url = server.base() + "silent";
    // The first tick runs start(), which sends the request and leaves the routine waiting on a
    // route that doesn't answer.
    world.tick(1.0f / 60.0f);
    EXPECT_EQ(WebRequests::shared().activeCount(), 1);
    world.destroyImmediate(object);
    world.tick(1.0f / 60.0f);
    // The server still holds its handler, so the request can only have gone because its owner was
    // destroyed.
    EXPECT_EQ(WebRequests::shared().activeCount(), 0);
}

}  // namespace
