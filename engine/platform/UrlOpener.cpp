#include "engine/platform/UrlOpener.h"

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>

#include "engine/core/Log.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace engine {
namespace {

std::string& programSetting() {
    static std::string program = "xdg-open";
    return program;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

// An Android application id: dot-separated names of letters, digits and underscores, each starting
// with a letter, at least two of them.
bool isAppId(std::string_view id) {
    int parts = 0;
    size_t start = 0;
    while (start <= id.size()) {
        size_t end = id.find('.', start);
        if (end == std::string_view::npos) end = id.size();
        const std::string_view part = id.substr(start, end - start);
        if (part.empty() || !std::isalpha(static_cast<unsigned char>(part[0]))) return false;
        for (char c : part)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
        ++parts;
        start = end + 1;
    }
    return parts >= 2;
}

constexpr std::string_view kStorePrefix = "market://details?id=";

bool isParameterText(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-') return false;
    return true;
}

// "<app id>" then any "&key=value" parameters ("&reviewId=0") of plain characters.
bool isStoreQuery(std::string_view query) {
    size_t amp = query.find('&');
    if (!isAppId(query.substr(0, amp))) return false;
    while (amp != std::string_view::npos) {
        query = query.substr(amp + 1);
        amp = query.find('&');
        const std::string_view param = query.substr(0, amp);
        const size_t eq = param.find('=');
        if (eq == std::string_view::npos || !isParameterText(param.substr(0, eq)) || !isParameterText(param.substr(eq + 1)))
            return false;
    }
    return true;
}

// The desktop has no store handler: the application's page on the web.
std::string desktopAddress(std::string_view url) {
    if (url.substr(0, kStorePrefix.size()) != kStorePrefix) return std::string(url);
    const std::string_view query = url.substr(kStorePrefix.size());
    return "https://play.google.com/store/apps/details?id=" + std::string(query.substr(0, query.find('&')));
}

// For the log: a refused address may carry anything, so only printable characters, and not too many.
std::string printable(std::string_view url) {
    std::string out;
    for (char c : url.substr(0, 200)) {
        const auto u = static_cast<unsigned char>(c);
        out += (u < 0x20 || u >= 0x7F) ? '?' : c;
    }
    if (url.size() > 200) out += "...";
    return out;
}

}  // namespace

bool UrlOpener::isAllowed(std::string_view url) {
    for (char c : url) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u >= 0x7F) return false;  // spaces, controls, non-ASCII
    }
    if (url.substr(0, kStorePrefix.size()) == kStorePrefix) return isStoreQuery(url.substr(kStorePrefix.size()));
    std::string_view rest;
    if (startsWithNoCase(url, "https://"))
        rest = url.substr(8);
    else if (startsWithNoCase(url, "http://"))
        rest = url.substr(7);
    else
        return false;
    // A host must follow; "http:///x" and "http://?" have none.
    return !rest.empty() && rest[0] != '/' && rest[0] != '?' && rest[0] != '#';
}

bool UrlOpener::open(std::string_view url) {
    if (!isAllowed(url)) {
        Log::error("URL refused (only http, https and the store page open): " + printable(url));
        return false;
    }
    const std::string address = desktopAddress(url);
    const std::string program = programSetting();
    if (program.empty()) {
        Log::info("Open URL: " + address);
        return true;
    }
#ifdef __EMSCRIPTEN__
    // In the browser the page opens it in a new tab; the address was checked above.
    EM_ASM({ window.open(UTF8ToString($0), '_blank', 'noopener'); }, address.c_str());
#else
    char* const argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(address.c_str()), nullptr};
    // Two forks: the middle child exits at once, so the opener is never left as a zombie and the
    // game does not wait for the browser.
    const pid_t child = fork();
    if (child < 0) {
        Log::error("URL opener couldn't start: fork failed");
        return false;
    }
    if (child == 0) {
        if (fork() == 0) {
            setsid();
            execvp(program.c_str(), argv);
            _exit(127);
        }
        _exit(0);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
#endif
    Log::info("Open URL: " + address);
    return true;
}

void UrlOpener::setProgram(std::string program) { programSetting() = std::move(program); }
const std::string& UrlOpener::program() { return programSetting(); }

}  // namespace engine
