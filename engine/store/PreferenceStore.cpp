#include "engine/store/PreferenceStore.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <sqlite3.h>

#include <cmath>
#include <ctime>
#include <limits>
#include <system_error>
#include <thread>
#include <utility>

#include "engine/core/Log.h"

namespace engine {
namespace {

// In the page the data folder lives in memory over IndexedDB: every finished write is pushed there
// (the page runs one sync at a time and follows up on writes made during it).
void persistInBrowser() {
#ifdef __EMSCRIPTEN__
    EM_ASM({ if (Module.persistData) Module.persistData(); });
#endif
}

namespace fs = std::filesystem;

enum class Kind { Int = 0, Float = 1, String = 2 };

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS preferences ("
    "key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID";

// Another process may hold the file for a while (a backup, a second copy of the game starting).
constexpr int kBusyWaitMs = 4000;
constexpr int kOpenAttempts = 2;
// Saving held changes is retried during play, where a long wait would freeze the game.
constexpr int kRetryBusyWaitMs = 200;
constexpr std::chrono::seconds kRetryInterval{5};
// A failing card often refuses a few writes in a row and then works again: closing tries this many
// times, a little apart, before it gives up on what is held.
constexpr int kCloseAttempts = 8;
constexpr std::chrono::milliseconds kCloseAttemptGap{50};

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

// A file name as an SQLite URI, so that '?', '#' and '%' in folder names stay part of the path.
std::string fileUri(const fs::path& file, std::string_view query) {
    std::string uri = "file:";
    for (char c : fs::absolute(file).string()) {
        if (c == '?' || c == '#' || c == '%') {
            constexpr const char* hex = "0123456789ABCDEF";
            uri += '%';
            uri += hex[(static_cast<unsigned char>(c) >> 4) & 0xF];
            uri += hex[static_cast<unsigned char>(c) & 0xF];
        } else {
            uri += c;
        }
    }
    return uri + "?" + std::string(query);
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

// Why a connection could not be made: SQLite's message and primary result code.
struct Failure {
    std::string message;
    int code = SQLITE_OK;
};

// The store and its log files must be plain files (or not there yet): opening a FIFO waits for a
// writer forever, and a device or a folder is nothing SQLite should write into. The path names what
// is in the way, empty when nothing is.
fs::path notAPlainFile(const fs::path& file) {
    for (const char* side : {"", "-wal", "-shm", "-journal"}) {
        const fs::path path = withSuffix(file, side);
        std::error_code ec;
        const fs::file_status status = fs::status(path, ec);  // stat, which never opens the file
        if (fs::exists(status) && !fs::is_regular_file(status)) return path;
    }
    return {};
}

bool isBusy(int code) { return code == SQLITE_BUSY || code == SQLITE_LOCKED; }
bool looksDamaged(int code) { return code == SQLITE_NOTADB || code == SQLITE_CORRUPT; }

}  // namespace

struct PreferenceStore::Connection {
    sqlite3* db = nullptr;
    sqlite3_stmt* put = nullptr;
    sqlite3_stmt* get = nullptr;
    sqlite3_stmt* remove = nullptr;
    sqlite3_stmt* removeAll = nullptr;

    ~Connection() {
        for (sqlite3_stmt* s : {put, get, remove, removeAll}) sqlite3_finalize(s);
        sqlite3_close(db);
    }

    std::string lastError() const { return db ? sqlite3_errmsg(db) : "no database"; }
    Failure failure() const { return {lastError(), db ? sqlite3_errcode(db) & 0xFF : SQLITE_CANTOPEN}; }

    // Runs a pragma and gives its first text result; `error` is set when it fails.
    std::string pragma(const char* sql, Failure& error) const {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
            error = failure();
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
        if (rc != SQLITE_DONE) error = failure();
        sqlite3_finalize(statement);
        return first;
    }

    bool prepare(const char* sql, sqlite3_stmt** statement, Failure& error) const {
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr) == SQLITE_OK)
            return true;
        error = failure();
        return false;
    }

    // Opens and checks a database; null with `error` set when it is not usable. A read-only
    // connection takes an SQLite URI and leaves the file exactly as it is.
    static std::unique_ptr<Connection> connect(const std::string& target, bool readOnly, Failure& error) {
        error = {};
        auto c = std::make_unique<Connection>();
        const int flags = readOnly ? SQLITE_OPEN_READONLY | SQLITE_OPEN_URI : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        if (sqlite3_open_v2(target.c_str(), &c->db, flags, nullptr) != SQLITE_OK) {
            error = c->failure();
            return nullptr;
        }
        sqlite3_busy_timeout(c->db, kBusyWaitMs);
        const std::string check = c->pragma("PRAGMA quick_check", error);
        if (error.code != SQLITE_OK) return nullptr;
        if (check != "ok") {  // one line per problem found; the first names it well enough
            error = {"quick_check: " + check, SQLITE_CORRUPT};
            return nullptr;
        }
        if (!readOnly) {
            // FULL syncs the log at every commit: a finished write survives a crash and a power cut.
#ifdef __EMSCRIPTEN__
            c->pragma("PRAGMA journal_mode=DELETE", error);  // the page has no shared memory for a WAL index
            // One tab owns the file (the page's lock): each read need not look for another writer's
            // journal first, which costs a file lookup in the page's file system every time.
            if (error.code == SQLITE_OK) c->pragma("PRAGMA locking_mode=EXCLUSIVE", error);
#else
            c->pragma("PRAGMA journal_mode=WAL", error);
#endif
            if (error.code == SQLITE_OK) c->pragma("PRAGMA synchronous=FULL", error);
            if (error.code != SQLITE_OK) return nullptr;
            if (sqlite3_exec(c->db, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) {
                error = c->failure();
                return nullptr;
            }
        }
        const bool prepared =
            c->prepare("INSERT INTO preferences (key, kind, value) VALUES (?1, ?2, ?3) "
                       "ON CONFLICT (key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
                       &c->put, error) &&
            c->prepare("SELECT kind, value FROM preferences WHERE key = ?1", &c->get, error) &&
            c->prepare("DELETE FROM preferences WHERE key = ?1", &c->remove, error) &&
            c->prepare("DELETE FROM preferences", &c->removeAll, error);
        if (!prepared) return nullptr;
        return c;
    }

    bool run(const char* sql) const { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
    bool begin() const { return run("BEGIN IMMEDIATE"); }
    bool commit() const {
        if (!run("COMMIT")) return false;
        persistInBrowser();
        return true;
    }
    // Some failures end the transaction by themselves; rolling back twice is harmless but noisy.
    void rollback() const {
        if (!sqlite3_get_autocommit(db)) run("ROLLBACK");
    }

    static bool step(sqlite3_stmt* statement) { return sqlite3_step(statement) == SQLITE_DONE; }

    bool apply(std::string_view key, const Change& change) const {
        if (!change) {
            StatementUse use(remove);
            bindText(remove, 1, key);
            return step(remove);
        }
        StatementUse use(put);
        bindText(put, 1, key);
        sqlite3_bind_int(put, 2, static_cast<int>(change->index()));
        if (const auto* i = std::get_if<std::int32_t>(&*change)) sqlite3_bind_int(put, 3, *i);
        else if (const auto* f = std::get_if<float>(&*change)) sqlite3_bind_double(put, 3, *f);
        else bindText(put, 3, std::get<std::string>(*change));
        return step(put);
    }

    bool clear() const {
        StatementUse use(removeAll);
        return step(removeAll);
    }

    std::optional<Value> read(std::string_view key) const {
        StatementUse use(get);
        bindText(get, 1, key);
        const int rc = sqlite3_step(get);
        if (rc != SQLITE_ROW) {
            if (rc != SQLITE_DONE)
                Log::error("Preference store: could not read \"" + std::string(key) + "\": " + lastError());
            return std::nullopt;
        }
        switch (static_cast<Kind>(sqlite3_column_int(get, 0))) {
            case Kind::Int: return Value(static_cast<std::int32_t>(sqlite3_column_int(get, 1)));
            case Kind::Float:
                // SQLite keeps a NaN as NULL.
                if (sqlite3_column_type(get, 1) == SQLITE_NULL) return Value(std::numeric_limits<float>::quiet_NaN());
                return Value(static_cast<float>(sqlite3_column_double(get, 1)));
            case Kind::String: {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(get, 1));
                return Value(std::string(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(get, 1))));
            }
        }
        return std::nullopt;  // a kind this game never writes
    }
};

namespace {

// Whether a full integrity check agrees that the file is damaged. A check that cannot run for another
// reason (an I/O error, a lock) does not agree. The check only reads; a writable connection is used so
// that closing it folds away the log files it may find.
bool confirmedDamaged(const fs::path& file) {
    sqlite3* db = nullptr;
    bool damaged = false;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, kBusyWaitMs);
        sqlite3_stmt* statement = nullptr;
        int rc = sqlite3_prepare_v2(db, "PRAGMA integrity_check(1)", -1, &statement, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW)
            damaged = std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))) != "ok";
        else
            damaged = looksDamaged(sqlite3_errcode(db) & 0xFF);
        sqlite3_finalize(statement);
    } else {
        damaged = looksDamaged(sqlite3_errcode(db) & 0xFF);
    }
    sqlite3_close(db);
    return damaged;
}

// Keeps the damaged file for inspection under a free name, with its log and index files, so that
// none of their pages land in the new database. Empty when nothing was moved.
fs::path moveAside(const fs::path& file) {
    std::error_code ec;
    const fs::path aside = asideName(file);
    if (!fs::exists(file, ec)) return {};
    fs::rename(file, aside, ec);
    if (ec) return {};
    for (const char* side : {"-wal", "-shm", "-journal"}) {
        if (fs::exists(withSuffix(file, side), ec)) fs::rename(withSuffix(file, side), withSuffix(aside, side), ec);
    }
    return aside;
}

}  // namespace

PreferenceStore::PreferenceStore(std::unique_ptr<Connection> connection, std::filesystem::path file)
    : connection_(std::move(connection)), file_(std::move(file)) {}

PreferenceStore::~PreferenceStore() {
    if (!gaveUp_) saveBeforeClosing();
}

std::size_t PreferenceStore::saveBeforeClosing() {
    if (!connection_ || groupDepth_ > 0 || !holding()) return 0;
    for (int attempt = 0; attempt < kCloseAttempts; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(kCloseAttemptGap);
        if (flushHeld(Attempt::Patient)) return 0;
        // A lock was already waited for in full, and a file that cannot be opened for writing will
        // not open a moment later.
        if (readOnly_ || lastTryBusy_) break;
    }
    const std::size_t lost = held_.size() + (clearHeld_ ? 1 : 0);
    Log::error("Preference store " + quoted(file_) + ": " + std::to_string(lost) + " changes could not be saved");
    gaveUp_ = true;
    return lost;
}

std::unique_ptr<PreferenceStore> PreferenceStore::openInMemory() {
    Failure error;
    std::unique_ptr<Connection> connection = Connection::connect(":memory:", false, error);
    if (!connection) Log::error("Preference store: could not open a store in memory: " + error.message);
    return std::unique_ptr<PreferenceStore>(new PreferenceStore(std::move(connection), {}));
}

std::unique_ptr<PreferenceStore> PreferenceStore::open(const std::filesystem::path& file) {
    std::error_code ec;
    if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);

    Failure error;
    if (const fs::path inTheWay = notAPlainFile(file); !inTheWay.empty()) {
        Log::error("Preference store " + quoted(file) + " cannot be used (" + quoted(inTheWay) +
                   " is not a regular file); preferences are kept in memory only");
        std::unique_ptr<PreferenceStore> store = openInMemory();
        store->onlyInMemory_ = true;
        return store;
    }
    std::unique_ptr<Connection> connection;
    for (int attempt = 0; attempt < kOpenAttempts && !connection; ++attempt) {
        error = {};
        connection = Connection::connect(file.string(), false, error);
        if (!connection && !isBusy(error.code)) break;
    }
    if (connection) return std::unique_ptr<PreferenceStore>(new PreferenceStore(std::move(connection), file));

    if (looksDamaged(error.code) && confirmedDamaged(file)) {
        const fs::path aside = moveAside(file);
        if (!aside.empty()) {
            Log::error("Preference store " + quoted(file) + " is damaged (" + error.message + "); moved it to " +
                       quoted(aside) + " and started an empty store");
            connection = Connection::connect(file.string(), false, error);
            if (connection) return std::unique_ptr<PreferenceStore>(new PreferenceStore(std::move(connection), file));
        }
    } else if (fs::exists(file, ec) && fs::file_size(file, ec) > 0) {
        // Locked, full, read-only or failing: the file is sound as far as anyone knows. Read what it
        // holds and keep changes in memory; the last way in ignores the log and all locks.
        Failure readError;
        connection = Connection::connect(fileUri(file, "mode=ro"), true, readError);
        if (!connection) connection = Connection::connect(fileUri(file, "immutable=1"), true, readError);
        if (connection) {
            Log::error("Preference store " + quoted(file) + " cannot be written (" + error.message +
                       "); playing on with what it holds and saving changes once it can");
            auto store = std::unique_ptr<PreferenceStore>(new PreferenceStore(std::move(connection), file));
            store->readOnly_ = true;
            store->reportedHolding_ = true;
            store->nextRetry_ = std::chrono::steady_clock::now() + kRetryInterval;
            return store;
        }
    }
    Log::error("Preference store " + quoted(file) + " cannot be used (" + error.message +
               "); preferences are kept in memory only");
    std::unique_ptr<PreferenceStore> store = openInMemory();
    store->onlyInMemory_ = true;
    return store;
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

bool PreferenceStore::holding() const { return readOnly_ || clearHeld_ || !held_.empty(); }

void PreferenceStore::startHolding(const std::string& reason) {
    if (reportedHolding_) return;
    reportedHolding_ = true;
    nextRetry_ = std::chrono::steady_clock::now() + kRetryInterval;
    Log::error("Preference store " + quoted(file_) + " could not save (" + reason +
               "); changes are kept in memory and saved once it can");
}

void PreferenceStore::hold(std::optional<std::string_view> key, Change value) {
    if (key) {
        held_.insert_or_assign(std::string(*key), std::move(value));
    } else {
        held_.clear();
        clearHeld_ = true;
    }
}

void PreferenceStore::holdGroup() {
    for (auto& [key, value] : groupChanges_) hold(key, std::move(value));
    groupChanges_.clear();
}

bool PreferenceStore::change(std::optional<std::string_view> key, Change value) {
    if (!connection_) return notOpen(key.value_or("*"));
    gaveUp_ = false;
    const auto apply = [&] { return key ? connection_->apply(*key, value) : connection_->clear(); };
    const auto keep = [&] { hold(key, std::move(value)); };

    if (groupDepth_ > 0) {
        if (!groupHolding_) {
            groupChanges_.emplace_back(key ? std::optional<std::string>(*key) : std::nullopt, value);
            if (apply()) return true;
            // The transaction is lost; all of it waits in memory, and so does the rest of the group.
            const std::string reason = connection_->lastError();
            connection_->rollback();
            groupHolding_ = true;
            startHolding(reason);
            holdGroup();
            return true;
        }
        keep();
        return true;
    }
    if (!holding()) {
        if (apply()) return true;
        startHolding(connection_->lastError());
        keep();
        return true;
    }
    keep();
    flushHeld(Attempt::OnWrite);
    return true;
}

bool PreferenceStore::flushHeld(Attempt attempt) {
    if (!holding()) return true;
    if (onlyInMemory_ || file_.empty() || groupDepth_ > 0) return false;
    const auto now = std::chrono::steady_clock::now();
    // A write tries at once when that cannot stall the game: an I/O error or a full disk answers at
    // once, and a lock is not waited for. Opening the file again (it was read-only) may wait, so that
    // waits for the next scheduled try.
    if (attempt == Attempt::OnWrite && readOnly_ && now < nextRetry_) return false;
    if (attempt != Attempt::OnWrite) nextRetry_ = now + kRetryInterval;

    if (readOnly_) {
        Failure error;
        std::unique_ptr<Connection> writable = Connection::connect(file_.string(), false, error);
        if (!writable) return false;
        connection_ = std::move(writable);
        readOnly_ = false;
    }
    if (attempt != Attempt::Patient)
        sqlite3_busy_timeout(connection_->db, attempt == Attempt::OnWrite ? 0 : kRetryBusyWaitMs);
    bool saved = connection_->begin() && (!clearHeld_ || connection_->clear());
    for (auto it = held_.begin(); saved && it != held_.end(); ++it) saved = connection_->apply(it->first, it->second);
    saved = saved && connection_->commit();
    lastTryBusy_ = !saved && isBusy(connection_->failure().code);
    sqlite3_busy_timeout(connection_->db, kBusyWaitMs);
    if (!saved) {
        connection_->rollback();
        return false;
    }
    Log::info("Preference store " + quoted(file_) + " is saving again; " + std::to_string(held_.size()) +
              " changes held in memory were saved");
    held_.clear();
    clearHeld_ = false;
    reportedHolding_ = false;
    return true;
}

bool PreferenceStore::retrySaving() { return flushHeld(Attempt::Scheduled); }

void PreferenceStore::beginGroup() {
    if (groupDepth_++ > 0) return;
    groupHolding_ = !connection_ || holding();
    if (!groupHolding_ && !connection_->begin()) {
        groupHolding_ = true;
        startHolding(connection_->lastError());
    }
}

void PreferenceStore::endGroup() {
    if (groupDepth_ == 0 || --groupDepth_ > 0) return;
    if (!groupHolding_ && !connection_->commit()) {
        const std::string reason = connection_->lastError();
        connection_->rollback();
        startHolding(reason);
        holdGroup();
    }
    groupChanges_.clear();
    groupHolding_ = false;
    if (holding()) flushHeld(Attempt::OnWrite);
}

std::optional<PreferenceStore::Value> PreferenceStore::find(std::string_view key) const {
    if (const auto held = held_.find(key); held != held_.end()) return held->second;
    if (clearHeld_ || !connection_) return std::nullopt;
    return connection_->read(key);
}

bool PreferenceStore::setInt(std::string_view key, std::int32_t value) { return change(key, Value(value)); }
bool PreferenceStore::setFloat(std::string_view key, float value) { return change(key, Value(value)); }
bool PreferenceStore::setString(std::string_view key, std::string_view value) {
    return change(key, Value(std::string(value)));
}

std::int32_t PreferenceStore::getInt(std::string_view key, std::int32_t defaultValue) const {
    const std::optional<Value> value = find(key);
    const auto* i = value ? std::get_if<std::int32_t>(&*value) : nullptr;
    return i ? *i : defaultValue;
}

float PreferenceStore::getFloat(std::string_view key, float defaultValue) const {
    const std::optional<Value> value = find(key);
    const auto* f = value ? std::get_if<float>(&*value) : nullptr;
    return f ? *f : defaultValue;
}

std::string PreferenceStore::getString(std::string_view key, std::string_view defaultValue) const {
    const std::optional<Value> value = find(key);
    const auto* s = value ? std::get_if<std::string>(&*value) : nullptr;
    return s ? *s : std::string(defaultValue);
}

bool PreferenceStore::hasKey(std::string_view key) const { return find(key).has_value(); }
bool PreferenceStore::deleteKey(std::string_view key) { return change(key, std::nullopt); }
bool PreferenceStore::deleteAll() { return change(std::nullopt, std::nullopt); }

}  // namespace engine
