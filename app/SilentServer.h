#pragma once
#include <string>

// A content server that never answers: a free local port that listens and never accepts, so the kernel
// completes each connection and nothing is ever sent. The gallery points the downloads at it to show
// the download card waiting.
class SilentServer {
public:
    SilentServer();
    ~SilentServer();
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    // "http://127.0.0.1:PORT/", or empty when no port could be had.
    std::string address() const;

private:
    int listenFd_ = -1;
    int port_ = 0;
};
