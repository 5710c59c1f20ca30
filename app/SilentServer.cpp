/*
 * Opens a loopback socket on a port the kernel picks, holds it for the object's lifetime and
 * offers its URL.
 */
#include "app/SilentServer.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

SilentServer::SilentServer() {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listenFd_, 16) != 0 || ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    // Reached only when every step succeeded; otherwise port_ stays 0 and address() returns an
    // empty string.
    port_ = ntohs(address.sin_port);
}

SilentServer::~SilentServer() {
    if (listenFd_ >= 0) ::close(listenFd_);
}

std::string SilentServer::address() const {
    return port_ > 0 ? "http://127.0.0.1:" + std::to_string(port_) + "/" : std::string();
}
