/*
 * Appends analytics events as rows to one SQLite table per object, in a file that keeps the rows
 * of earlier runs. The constructor settles where rows go: the file under the data folder, else a
 * private in-memory database, else no connection at all. Inserts and counts then work the same on
 * whichever connection is left, and without one they return false and 0.
 */
#include "engine/sdk/EventDatabase.h"

#include <chrono>
#include <ctime>
#include <system_error>

#include <fmt/format.h>
#include <sqlite3.h>

#include "engine/core/Log.h"
#include "engine/sdk/Platform.h"

namespace engine::sdk {

// Owns the SQLite handle. SQLite usually hands one back even when opening fails, so the destructor
// also covers failed opens.
struct EventDatabase::Connection {
    sqlite3* handle = nullptr;
    ~Connection() {
        if (handle) sqlite3_close(handle);
    }
};

namespace {

// Both the seconds and the milliseconds come from one clock reading, so they cannot disagree.
// Fields are zero-padded, 42 ms giving ".042", so sorting the text sorts by time.
std::string utcNow() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                       utc.tm_hour, utc.tm_min, utc.tm_sec, ms);
}

bool exec(sqlite3* db, const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    Log::error(std::string("Analytics database: ") + (message ? message : sqlite3_errmsg(db)));
    // SQLite allocated the message, so it is released with SQLite's own function, which accepts
    // null.
    sqlite3_free(message);
    return false;
}

}  // namespace

const char* EventDatabase::tableName(EventTable table) {
    return table == EventTable::Social ? "social_events" : "attribution_events";
}

EventDatabase::EventDatabase(const std::filesystem::path& dataDir, EventTable table) : table_(table) {
    // The order matters: the table can be created only on an open connection, and failure of
    // either step falls through to memory.
    if (!dataDir.empty() && openFile(dataDir / kFileName) && prepareTable()) return;
    // Replacing db_ closes a file connection that opened but proved unusable. The memory database
    // starts empty, so the table has to be created again.
    db_ = std::make_unique<Connection>();
    if (sqlite3_open(":memory:", &db_->handle) != SQLITE_OK || !prepareTable()) db_.reset();
}

EventDatabase::~EventDatabase() = default;

bool EventDatabase::openFile(const std::filesystem::path& file) {
    std::error_code ec;
    // An error here is ignored because opening the file then fails and is reported.
    std::filesystem::create_directories(file.parent_path(), ec);
    db_ = std::make_unique<Connection>();
    if (sqlite3_open_v2(file.string().c_str(), &db_->handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        Log::error("Analytics database " + file.string() + " cannot be opened: " + sqlite3_errmsg(db_->handle) +
                   "; recording in memory");
        return false;
    }
    // Set before the first statement, so that a lock held by another connection is waited on for
    // up to two seconds.
    sqlite3_busy_timeout(db_->handle, 2000);
    // SQLite reads the file lazily, so a file that is not a database is noticed here rather than
    // at opening.
    if (!exec(db_->handle, "PRAGMA journal_mode=WAL")) {
        Log::error("Analytics database " + file.string() + " is not usable; recording in memory");
        return false;
    }
    return true;
}

bool EventDatabase::prepareTable() {
    const std::string sql = fmt::format(
        "CREATE TABLE IF NOT EXISTS {} (id INTEGER PRIMARY KEY, session TEXT NOT NULL, time TEXT NOT NULL, "
        "name TEXT NOT NULL, value REAL, parameters TEXT NOT NULL)",
        tableName(table_));
    return exec(db_->handle, sql.c_str());
}

bool EventDatabase::insert(const std::string& name, std::optional<double> value, const std::string& parametersJson) {
    if (!db_) return false;
    // A table name cannot be a bound parameter, so it is formatted in from the fixed names; the
    // event's own data is bound.
    const std::string sql =
        fmt::format("INSERT INTO {} (session, time, name, value, parameters) VALUES (?1, ?2, ?3, ?4, ?5)", tableName(table_));
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_->handle, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        Log::error(std::string("Analytics database: ") + sqlite3_errmsg(db_->handle));
        return false;
    }
    const std::string& session = Platform::sessionId();
    const std::string time = utcNow();
    sqlite3_bind_text(statement, 1, session.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(statement, 2, time.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(statement, 3, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    // An absent value is stored as NULL, which keeps it distinct from a real 0.
    if (value) sqlite3_bind_double(statement, 4, *value);
    else sqlite3_bind_null(statement, 4);
    sqlite3_bind_text(statement, 5, parametersJson.c_str(), static_cast<int>(parametersJson.size()), SQLITE_TRANSIENT);
    const bool done = sqlite3_step(statement) == SQLITE_DONE;
    if (!done) Log::error("Analytics event \"" + name + "\" not recorded: " + sqlite3_errmsg(db_->handle));
    sqlite3_finalize(statement);
    return done;
}

// Counts the whole table, rows of earlier runs included; a failed query gives 0.
int EventDatabase::count() const {
    if (!db_) return 0;
    const std::string sql = fmt::format("SELECT COUNT(*) FROM {}", tableName(table_));
    sqlite3_stmt* statement = nullptr;
    int n = 0;
    if (sqlite3_prepare_v2(db_->handle, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        n = sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
    return n;
}

}  // namespace engine::sdk
