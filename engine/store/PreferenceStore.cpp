#include "engine/store/PreferenceStore.h"

#include <sqlite3.h>

#include <cmath>
#include <ctime>
#include <limits>
#include <system_error>
#include <utility>

#include "engine/core/Log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

enum class Kind { Int = 0, Float = 1, String = 2 };

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS preferences ("
    "key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID";

std::string quoted(const fs::path& path) { return "\"" + path.string() + "\""; }

// UTC, so that the names sort by time and do not depend on the device's zone.
std::string timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &parts);
    return text;
}

fs::path withSuffix(const fs::path& path, std::string_view suffix) {
    fs::path result = path;
    result += std::string(suffix);
    return result;
}

// A free name next to the damaged file; a second failure in the same second gets a counter.
fs::path asideName(const fs::path& file) {
    const fs::path base = withSuffix(file, ".corrupt-" + timestamp());
    fs::path candidate = base;
    std::error_code ec;
    for (int n = 2; fs::exists(candidate, ec) || fs::exists(withSuffix(candidate, "-wal"), ec); ++n)
        candidate = withSuffix(base, "-" + std::to_string(n));
    return candidate;
}

// Resets a cached statement when the operation that used it ends, whatever the outcome.
class StatementUse {
public:
    explicit StatementUse(sqlite3_stmt* statement) : statement_(statement) {}
    ~StatementUse() {
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
    }
    StatementUse(const StatementUse&) = delete;
    StatementUse& operator=(const StatementUse&) = delete;
    sqlite3_stmt* get() const { return statement_; }

private:
    sqlite3_stmt* statement_;
};

// Text is always a bound parameter, never part of the SQL. A null pointer would bind NULL.
void bindText(sqlite3_stmt* statement, int index, std::string_view text) {
    sqlite3_bind_text64(statement, index, text.empty() ? "" : text.data(), text.size(), SQLITE_TRANSIENT,
                        SQLITE_UTF8);
}

bool notOpen(std::string_view key) {
    Log::error("Preference store is not open; nothing was changed for \"" + std::string(key) + "\"");
    return false;
}

}  // namespace

struct PreferenceStore::Connection {
    sqlite3* db = nullptr;
    sqlite3_stmt* put = nullptr;
    sqlite3_stmt* get = nullptr;
    sqlite3_stmt* has = nullptr;
    sqlite3_stmt* remove = nullptr;
    sqlite3_stmt* removeAll = nullptr;

    ~Connection() {
        for (sqlite3_stmt* s : {put, get, has, remove, removeAll}) sqlite3_finalize(s);
        sqlite3_close(db);
    }

    std::string lastError() const { return db ? sqlite3_errmsg(db) : "no database"; }

    // Runs a pragma and gives its first text result; `error` is set when it fails.
    std::string pragma(const char* sql, std::string& error) const {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
            error = lastError();
            return {};
        }
        std::string first;
        bool firstRow = true;
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            if (firstRow && sqlite3_column_type(statement, 0) != SQLITE_NULL)
                first = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            firstRow = false;
        }
        if (rc != SQLITE_DONE) error = lastError();
        sqlite3_finalize(statement);
        return first;
    }

    bool prepare(const char* sql, sqlite3_stmt** statement, std::string& error) const {
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr) == SQLITE_OK)
            return true;
        error = lastError();
        return false;
    }

    // Opens and checks a database; null with `error` set when it is not usable.
    static std::unique_ptr<Connection> connect(const std::string& target, std::string& error) {
        auto c = std::make_unique<Connection>();
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        if (sqlite3_open_v2(target.c_str(), &c->db, flags, nullptr) != SQLITE_OK) {
            error = c->lastError();
            return nullptr;
        }
        sqlite3_busy_timeout(c->db, 1000);
        const std::string check = c->pragma("PRAGMA quick_check", error);
        if (!error.empty()) return nullptr;
        if (check != "ok") {  // one line per problem found; the first names it well enough
            error = "quick_check: " + check;
            return nullptr;
        }
        // FULL syncs the log at every commit: a finished write survives a crash and a power cut.
        c->pragma("PRAGMA journal_mode=WAL", error);
        if (error.empty()) c->pragma("PRAGMA synchronous=FULL", error);
        if (!error.empty()) return nullptr;
        if (sqlite3_exec(c->db, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) {
            error = c->lastError();
            return nullptr;
        }
        const bool prepared =
            c->prepare("INSERT INTO preferences (key, kind, value) VALUES (?1, ?2, ?3) "
                       "ON CONFLICT (key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
                       &c->put, error) &&
            c->prepare("SELECT kind, value FROM preferences WHERE key = ?1", &c->get, error) &&
            c->prepare("SELECT 1 FROM preferences WHERE key = ?1", &c->has, error) &&
            c->prepare("DELETE FROM preferences WHERE key = ?1", &c->remove, error) &&
            c->prepare("DELETE FROM preferences", &c->removeAll, error);
        if (!prepared) return nullptr;
        return c;
    }

    bool execute(sqlite3_stmt* statement, const std::string& failure) const {
        if (sqlite3_step(statement) == SQLITE_DONE) return true;
        Log::error("Preference store: could not " + failure + ": " + lastError());
        return false;
    }

    bool write(std::string_view key, Kind kind, const auto& bindValue) {
        StatementUse use(put);
        bindText(put, 1, key);
        sqlite3_bind_int(put, 2, static_cast<int>(kind));
        bindValue(put, 3);
        return execute(put, "write \"" + std::string(key) + "\"");
    }

    // Calls `read` with the value column when the key holds an entry of `kind`.
    bool read(std::string_view key, Kind kind, const auto& read) const {
        StatementUse use(get);
        bindText(get, 1, key);
        const int rc = sqlite3_step(get);
        if (rc == SQLITE_ROW) {
            if (sqlite3_column_int(get, 0) != static_cast<int>(kind)) return false;
            read(get, 1);
            return true;
        }
        if (rc != SQLITE_DONE)
            Log::error("Preference store: could not read \"" + std::string(key) + "\": " + lastError());
        return false;
    }

};

PreferenceStore::PreferenceStore(std::unique_ptr<Connection> connection, std::filesystem::path file)
    : connection_(std::move(connection)), file_(std::move(file)) {}

PreferenceStore::~PreferenceStore() = default;

std::unique_ptr<PreferenceStore> PreferenceStore::openInMemory() {
    std::string error;
    std::unique_ptr<Connection> connection = Connection::connect(":memory:", error);
    if (!connection) Log::error("Preference store: could not open a store in memory: " + error);
    return std::unique_ptr<PreferenceStore>(new PreferenceStore(std::move(connection), {}));
}

std::unique_ptr<PreferenceStore> PreferenceStore::open(const std::filesystem::path& file) {
    std::error_code ec;
    if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);

    std::string error;
    std::unique_ptr<Connection> connection = Connection::connect(file.string(), error);
    if (connection) return std::unique_ptr<PreferenceStore>(new PreferenceStore(std::move(connection), file));

    // Damaged or unreadable: keep the old file for inspection and start over under the same name.
    // The log and index files go with it, so that none of their pages land in the new database.
    const fs::path aside = asideName(file);
    bool moved = false;
    if (fs::exists(file, ec)) {
        fs::rename(file, aside, ec);
        moved = !ec;
        for (const char* side : {"-wal", "-shm", "-journal"}) {
            if (moved && fs::exists(withSuffix(file, side), ec))
                fs::rename(withSuffix(file, side), withSuffix(aside, side), ec);
        }
    }
    if (moved) {
        Log::error("Preference store " + quoted(file) + " is damaged (" + error + "); moved it to " +
                   quoted(aside) + " and started an empty store");
        std::string freshError;
        connection = Connection::connect(file.string(), freshError);
        if (connection) return std::unique_ptr<PreferenceStore>(new PreferenceStore(std::move(connection), file));
        error = freshError;
    }
    Log::error("Preference store " + quoted(file) + " cannot be used (" + error +
               "); preferences are kept in memory only");
    return openInMemory();
}

namespace {
std::unique_ptr<PreferenceStore>& sharedSlot() {
    static std::unique_ptr<PreferenceStore> store;
    return store;
}
}  // namespace

PreferenceStore& PreferenceStore::shared() {
    std::unique_ptr<PreferenceStore>& store = sharedSlot();
    if (!store) store = openInMemory();
    return *store;
}

void PreferenceStore::installShared(std::unique_ptr<PreferenceStore> store) { sharedSlot() = std::move(store); }

bool PreferenceStore::setInt(std::string_view key, std::int32_t value) {
    if (!connection_) return notOpen(key);
    return connection_->write(key, Kind::Int, [value](sqlite3_stmt* s, int i) { sqlite3_bind_int(s, i, value); });
}

bool PreferenceStore::setFloat(std::string_view key, float value) {
    if (!connection_) return notOpen(key);
    return connection_->write(key, Kind::Float, [value](sqlite3_stmt* s, int i) { sqlite3_bind_double(s, i, value); });
}

bool PreferenceStore::setString(std::string_view key, std::string_view value) {
    if (!connection_) return notOpen(key);
    return connection_->write(key, Kind::String, [value](sqlite3_stmt* s, int i) { bindText(s, i, value); });
}

std::int32_t PreferenceStore::getInt(std::string_view key, std::int32_t defaultValue) const {
    std::int32_t result = defaultValue;
    if (connection_)
        connection_->read(key, Kind::Int, [&](sqlite3_stmt* s, int i) { result = sqlite3_column_int(s, i); });
    return result;
}

float PreferenceStore::getFloat(std::string_view key, float defaultValue) const {
    float result = defaultValue;
    if (connection_) {
        connection_->read(key, Kind::Float, [&](sqlite3_stmt* s, int i) {
            // SQLite keeps a NaN as NULL.
            result = sqlite3_column_type(s, i) == SQLITE_NULL ? std::numeric_limits<float>::quiet_NaN()
                                                               : static_cast<float>(sqlite3_column_double(s, i));
        });
    }
    return result;
}

std::string PreferenceStore::getString(std::string_view key, std::string_view defaultValue) const {
    std::string result(defaultValue);
    if (connection_) {
        connection_->read(key, Kind::String, [&](sqlite3_stmt* s, int i) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
            result.assign(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(s, i)));
        });
    }
    return result;
}

bool PreferenceStore::hasKey(std::string_view key) const {
    if (!connection_) return false;
    StatementUse use(connection_->has);
    bindText(use.get(), 1, key);
    return sqlite3_step(use.get()) == SQLITE_ROW;
}

bool PreferenceStore::deleteKey(std::string_view key) {
    if (!connection_) return notOpen(key);
    StatementUse use(connection_->remove);
    bindText(use.get(), 1, key);
    return connection_->execute(use.get(), "delete \"" + std::string(key) + "\"");
}

bool PreferenceStore::deleteAll() {
    if (!connection_) return notOpen("*");
    StatementUse use(connection_->removeAll);
    return connection_->execute(use.get(), "delete all keys");
}

}  // namespace engine
