#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

// The key-value preference store, on SQLite. Every entry has a kind (int, float or string); reading
// an entry as another kind gives the default. Each write is one transaction and is on disk when it
// returns, so a finished write survives the process being killed; a StoreWriteGroup makes several
// writes one transaction.
//
// When the disk refuses a write (full, read-only, an I/O error, another process holding it), the file
// is left as it is: writes are held in memory, reads see them, and they are written together once
// the store works again: tried with every later write, now and then, at retrySaving(), and a few
// times when the store closes.
class PreferenceStore {
public:
    // Never loses a sound file: only a file that SQLite finds is not a database, or damaged (and a full
    // integrity check agrees), is moved aside to "<name>.corrupt-<time>" for an empty store to take its
    // place. A file that cannot be written is read as far as it can be and kept. Waits a few seconds
    // for a file another process holds. If no file can be used at all, the store lives in memory.
    static std::unique_ptr<PreferenceStore> open(const std::filesystem::path& file);
    static std::unique_ptr<PreferenceStore> openInMemory();

    // The store the game's persistent values go to: in memory until one is installed. A reference
    // from shared() is only good until the next installShared.
    static PreferenceStore& shared();
    static void installShared(std::unique_ptr<PreferenceStore> store);

    ~PreferenceStore();
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    // Writes return false (and log an error) only when the entry could not be kept at all; an entry
    // held in memory for a later save counts as kept.
    bool setInt(std::string_view key, std::int32_t value);
    bool setFloat(std::string_view key, float value);
    bool setString(std::string_view key, std::string_view value);

    std::int32_t getInt(std::string_view key, std::int32_t defaultValue = 0) const;
    float getFloat(std::string_view key, float defaultValue = 0.0f) const;
    std::string getString(std::string_view key, std::string_view defaultValue = {}) const;

    bool hasKey(std::string_view key) const;
    bool deleteKey(std::string_view key);
    bool deleteAll();

    // False while changes cannot reach the disk: writes are being held in memory, or the store
    // meant to be a file lives in memory. A store opened in memory on purpose always saves.
    bool saving() const { return !onlyInMemory_ && held_.empty() && !clearHeld_ && !readOnly_; }
    // Tries now to write what is held; true when nothing is held any more.
    bool retrySaving();
    // Tries a few times to write what is held, as closing does, and gives the number of changes that
    // are lost (each told in the log); the store stays usable. Zero for a store in memory.
    std::size_t saveBeforeClosing();

    // The database file, empty when the store lives in memory.
    const std::filesystem::path& file() const { return file_; }

private:
    friend class StoreWriteGroup;
    struct Connection;
    using Value = std::variant<std::int32_t, float, std::string>;
    using Change = std::optional<Value>;  // nothing: the key is deleted

    PreferenceStore(std::unique_ptr<Connection> connection, std::filesystem::path file);

    bool change(std::optional<std::string_view> key, Change value);  // no key: every key
    bool holding() const;
    void hold(std::optional<std::string_view> key, Change value);  // no key: every key
    void holdGroup();
    void startHolding(const std::string& reason);
    // OnWrite: with a write, never waiting; Scheduled: a short wait for a lock; Patient: the full wait.
    enum class Attempt { OnWrite, Scheduled, Patient };
    bool flushHeld(Attempt attempt);
    std::optional<Value> find(std::string_view key) const;

    void beginGroup();
    void endGroup();

    std::unique_ptr<Connection> connection_;
    std::filesystem::path file_;
    bool onlyInMemory_ = false;  // meant to be a file, but none could be used
    bool readOnly_ = false;      // the file could be read but not opened for writing

    // Changes waiting for the disk, applied in one transaction after an optional delete-all.
    std::map<std::string, Change, std::less<>> held_;
    bool clearHeld_ = false;
    bool reportedHolding_ = false;
    bool lastTryBusy_ = false;  // the last try to save met another process's lock
    bool gaveUp_ = false;  // saveBeforeClosing told what is lost; nothing changed since
    std::chrono::steady_clock::time_point nextRetry_{};

    int groupDepth_ = 0;
    bool groupHolding_ = false;  // the group's transaction failed; its changes went to held_
    std::vector<std::pair<std::optional<std::string>, Change>> groupChanges_;  // no key: delete all
};

}  // namespace engine
