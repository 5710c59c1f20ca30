#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

struct LogEntry {
    LogLevel level;
    std::string message;
};

// `text` with control characters written out (\n, \x1b, \u009b), safe to print on a terminal.
std::string escapedForLog(std::string_view text);

// The engine log: three levels, one switch for all output, and a capture for tests.
// Process-wide, like the platform log it stands for.
class Log {
public:
    static void info(std::string_view message);
    static void warning(std::string_view message);
    static void error(std::string_view message);
    static void write(LogLevel level, std::string_view message);

    // When off, nothing is printed; captures still see every line.
    static void setEnabled(bool enabled);
    static bool enabled();

    // Every line written while a capture lives is appended to it.
    class Capture {
    public:
        Capture();
        ~Capture();
        Capture(const Capture&) = delete;
        Capture& operator=(const Capture&) = delete;

        const std::vector<LogEntry>& entries() const { return entries_; }
        int count(LogLevel level) const;
        bool contains(std::string_view text) const;
        int countContaining(std::string_view text) const;
        void clear() { entries_.clear(); }

    private:
        friend class Log;
        std::vector<LogEntry> entries_;
    };

    // Extra sink, e.g. the report collecting errors. Returns an id for removeSink.
    static int addSink(std::function<void(const LogEntry&)> sink);
    static void removeSink(int id);
};

}  // namespace engine
