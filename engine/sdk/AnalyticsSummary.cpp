/*
 * Prints a table of starts, restarts, completions and mean stars per level from the recorded
 * analytics. Rows of three event names are read from a read-only SQLite database, their JSON
 * parameters give the level, and the counts gather in a map that also sets the printing order. The
 * result works as an exit code: 0 only when the rows were read to the end.
 */
#include "engine/sdk/AnalyticsSummary.h"

#include <charconv>
#include <map>
#include <string>
#include <system_error>

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "engine/sdk/EventDatabase.h"

namespace engine::sdk {

namespace {

// starCount is kept apart from completions so that a completion without readable stars doesn't
// lower the mean.
struct LevelCounts {
    int starts = 0, restarts = 0, completions = 0;
    int starSum = 0, starCount = 0;
};

// "3 Stars" -> 3.
std::optional<int> leadingNumber(const std::string& text) {
    // Parsing stops at the first character that is no digit. Text without a leading number, or
    // with one too large for int, gives nullopt.
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data()) return std::nullopt;
    return value;
}

// Closes the handle on every return path, including a failed open, where SQLite usually still
// supplies a handle to read the error from.
struct Database {
    sqlite3* handle = nullptr;
    ~Database() {
        if (handle) sqlite3_close(handle);
    }
};

}  // namespace

int printAnalyticsSummary(const std::filesystem::path& dataDir, std::ostream& out) {
    const std::filesystem::path file = dataDir / EventDatabase::kFileName;
    std::error_code ec;
    // With the error_code overload a file system error counts as a missing file instead of
    // throwing.
    if (!std::filesystem::is_regular_file(file, ec)) {
        out << "No analytics recorded: " << file.string() << " does not exist\n";
        return 1;
    }
    Database db;
    // SQLite can't bind a table name, so it is formatted in, while the event names are bound.
    const std::string query = fmt::format("SELECT name, parameters FROM {} WHERE name IN (?1, ?2, ?3) ORDER BY id",
                                          EventDatabase::tableName(EventTable::Social));
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_open_v2(file.string().c_str(), &db.handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db.handle, query.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        out << "Analytics database " << file.string() << " cannot be read: " << sqlite3_errmsg(db.handle) << "\n";
        return 1;
    }
    const char* names[] = {"Level Started", "Level Reset", "fb_mobile_level_achieved"};
    // Bind positions start at 1. SQLITE_STATIC makes no copy, which is fine for literals that
    // outlive the statement.
    for (int i = 0; i < 3; ++i) sqlite3_bind_text(statement, i + 1, names[i], -1, SQLITE_STATIC);

    std::map<int, LevelCounts> levels;
    int skipped = 0;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
        const auto* nameText = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        const auto* parametersText = reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
        const std::string name = nameText ? nameText : "";
        // With exceptions off, bad JSON comes back as discarded; a NULL column is parsed as empty
        // text and ends the same way.
        const nlohmann::json parameters = nlohmann::json::parse(parametersText ? parametersText : "", nullptr, false);
        if (parameters.is_discarded() || !parameters.is_object() || !parameters.contains("fb_level") ||
            !parameters["fb_level"].is_number_integer()) {
            ++skipped;
            continue;
        }
        LevelCounts& counts = levels[parameters["fb_level"].get<int>()];
        if (name == names[0]) {
            ++counts.starts;
        } else if (name == names[1]) {
            ++counts.restarts;
        } else {
            // The query lets only three names through, so this is the achieved event.
            ++counts.completions;
            const auto stars = parameters.contains("Stars") && parameters["Stars"].is_string()
                                   ? leadingNumber(parameters["Stars"].get<std::string>())
                                   : std::nullopt;
            if (stars) {
                counts.starSum += *stars;
                ++counts.starCount;
            }
        }
    }
    const bool readToEnd = step == SQLITE_DONE;
    // The message is fetched before finalize and the tally so far is still printed, but the result
    // becomes 1.
    if (!readToEnd) out << "Analytics database " << file.string() << " is damaged: " << sqlite3_errmsg(db.handle) << "\n";
    sqlite3_finalize(statement);

    if (levels.empty()) {
        out << "No level events recorded in " << file.string() << "\n";
    } else {
        out << fmt::format("{:>5}  {:>6}  {:>8}  {:>11}  {:>10}\n", "level", "starts", "restarts", "completions",
                           "mean stars");
        for (const auto& [level, c] : levels) {
            // Completions with 3 and 2 stars give 2.50; the dash avoids dividing by zero.
            const std::string mean =
                c.starCount > 0 ? fmt::format("{:.2f}", static_cast<double>(c.starSum) / c.starCount) : "-";
            out << fmt::format("{:>5}  {:>6}  {:>8}  {:>11}  {:>10}\n", level, c.starts, c.restarts, c.completions,
                               mean);
        }
    }
    if (skipped > 0) out << skipped << " level events without a level number were left out\n";
    return readToEnd ? 0 : 1;
}

}  // namespace engine::sdk
