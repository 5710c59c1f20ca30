#pragma once
#include <string>
#include <string_view>

namespace engine {

// Opens web pages and the store page in the system's opener. Accepted: "http://" and "https://"
// addresses with a host, and the store address "market://details?id=<app id>", optionally followed by
// plain "&key=value" parameters ("&reviewId=0"). Anything else, and any address with spaces, control or
// non-ASCII characters, is refused with an error line. Desktops open the store page on the web.
class UrlOpener {
public:
    static bool isAllowed(std::string_view url);
    // Runs the opener program with the address as its one argument (no shell). False when refused or
    // when the program could not be started.
    static bool open(std::string_view url);

    // The opener program, "xdg-open" unless changed; empty: log the address instead of opening it
    // (automated runs).
    static void setProgram(std::string program);
    static const std::string& program();
};

}  // namespace engine
