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

void Log::info(std::string_view message) { write(LogLevel::Info, message); }
void Log::warning(std::string_view message) { write(LogLevel::Warning, message); }
void Log::error(std::string_view message) { write(LogLevel::Error, message); }

void Log::write(LogLevel level, std::string_view message) {
    LogState& s = state();
    LogEntry entry{level, std::string(message)};
    for (Capture* c : s.captures) c->entries_.push_back(entry);
    for (auto& [id, sink] : s.sinks) sink(entry);
    if (!s.enabled) return;
    std::FILE* out = level == LogLevel::Info ? stdout : stderr;
    std::fprintf(out, "%s%.*s\n", prefix(level), static_cast<int>(message.size()), message.data());
    std::fflush(out);
}

void Log::setEnabled(bool enabled) { state().enabled = enabled; }
bool Log::enabled() { return state().enabled; }

int Log::addSink(std::function<void(const LogEntry&)> sink) {
    LogState& s = state();
    s.sinks[s.nextSink] = std::move(sink);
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
    for (const LogEntry& e : entries_)
        if (e.message.find(text) != std::string::npos) ++n;
    return n;
}

}  // namespace engine
