#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

// The key-value preference store, on SQLite. Every entry has a kind (int, float or string); reading
// an entry as another kind gives the default. Each write is one transaction and is on disk when it
// returns, so a finished write survives the process being killed.
class PreferenceStore {
public:
    // Never fails: a file that is not a sound database is moved aside to "<name>.corrupt-<time>" and
    // an empty store takes its place; if no file can be used, the store lives in memory.
    static std::unique_ptr<PreferenceStore> open(const std::filesystem::path& file);
    static std::unique_ptr<PreferenceStore> openInMemory();

    // The store the game's persistent values go to: in memory until one is installed. A reference
    // from shared() is only good until the next installShared.
    static PreferenceStore& shared();
    static void installShared(std::unique_ptr<PreferenceStore> store);

    ~PreferenceStore();
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    // Writes return false (and log an error) when the entry could not be stored.
    bool setInt(std::string_view key, std::int32_t value);
    bool setFloat(std::string_view key, float value);
    bool setString(std::string_view key, std::string_view value);

    std::int32_t getInt(std::string_view key, std::int32_t defaultValue = 0) const;
    float getFloat(std::string_view key, float defaultValue = 0.0f) const;
    std::string getString(std::string_view key, std::string_view defaultValue = {}) const;

    bool hasKey(std::string_view key) const;
    bool deleteKey(std::string_view key);
    bool deleteAll();

    // The database file, empty when the store lives in memory.
    const std::filesystem::path& file() const { return file_; }

private:
    struct Connection;
    PreferenceStore(std::unique_ptr<Connection> connection, std::filesystem::path file);

    std::unique_ptr<Connection> connection_;
    std::filesystem::path file_;
};

}  // namespace engine
