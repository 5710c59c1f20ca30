/*
 * Turns each message into one escaped entry and hands it on in a fixed order: to the live
 * captures, then to the sinks, then to the console. All three share one process-wide state. A
 * capture registers its own address when built and takes it out when destroyed, so the list holds
 * no dead captures.
 */
#include "engine/core/Log.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace engine {
namespace {

struct LogState {
    bool enabled = true;
    std::vector<Log::Capture*> captures;
    std::map<int, std::function<void(const LogEntry&)>> sinks;
    int nextSink = 0;
};

LogState& state() {
    static LogState s;
    return s;
}

const char* prefix(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "[info] ";
        case LogLevel::Warning: return "[warning] ";
        case LogLevel::Error: return "[error] ";
    }
    return "";
}

}  // namespace

std::string escapedForLog(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    auto hex = [&out](unsigned value, int digits) {
        constexpr const char* kDigits = "0123456789abcdef";
        // Highest digit first: 0x1b with two digits uses shifts 4 and 0, giving "1" and then "b".
        for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 0xF];
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Reads as 0 at the end of the text, so a final 0xC2 is not taken for the start of a pair.
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0u;
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            out += "\\x";
            hex(c, 2);
        } else if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {  // C1 controls, e.g. the one-byte CSI
            out += "\\u00";
            hex(next, 2);
            // The pair's second byte is already written out; without this it would be copied raw
            // on the next turn.
            ++i;
        } else {
            // Other bytes from 0x80 up pass unchanged, which keeps accented and non-Latin names
            // readable.
            out += static_cast<char>(c);
        }
    }
    return out;
}

void Log::info(std::string_view message) { write(LogLevel::Info, message); }
void Log::warning(std::string_view message) { write(LogLevel::Warning, message); }
void Log::error(std::string_view message) { write(LogLevel::Error, message); }

void Log::write(LogLevel level, std::string_view message) {
    LogState& s = state();
    // Lines carry names and texts from content and servers: no control character reaches a terminal.
    LogEntry entry{level, escapedForLog(message)};
    for (Capture* c : s.captures) c->entries_.push_back(entry);
    for (auto& [id, sink] : s.sinks) sink(entry);
    // The switch silences the console only; by now the sinks have been served as well as the
    // captures.
    if (!s.enabled) return;
    std::FILE* out = level == LogLevel::Info ? stdout : stderr;
    std::fprintf(out, "%s%s\n", prefix(level), entry.message.c_str());
    // Flushed line by line, so the last messages are not lost in a buffer if the process dies.
    std::fflush(out);
}

void Log::setEnabled(bool enabled) { state().enabled = enabled; }
bool Log::enabled() { return state().enabled; }

int Log::addSink(std::function<void(const LogEntry&)> sink) {
    LogState& s = state();
    s.sinks[s.nextSink] = std::move(sink);
    // Ids only count up, so an old id given to removeSink cannot hit a sink added later.
    return s.nextSink++;
}

void Log::removeSink(int id) { state().sinks.erase(id); }

Log::Capture::Capture() { state().captures.push_back(this); }

Log::Capture::~Capture() {
    auto& list = state().captures;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

int Log::Capture::count(LogLevel level) const {
    return static_cast<int>(std::count_if(entries_.begin(), entries_.end(),
                                          [level](const LogEntry& e) { return e.level == level; }));
}

bool Log::Capture::contains(std::string_view text) const { return countContaining(text) > 0; }

int Log::Capture::countContaining(std::string_view text) const {
    int n = 0;
    // Entries hold escaped text: search for a written-out \n, not for a real line break.
    for (const LogEntry& e : entries_)
        if (e.message.find(text) != std::string::npos) ++n;
    return n;
}

}  // namespace engine
