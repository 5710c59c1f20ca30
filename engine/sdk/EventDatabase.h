#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace engine::sdk {

// The two tables the analytics stand-ins record into.
enum class EventTable { Social, Attribution };

// Analytics records in "<data folder>/analytics.db", one table per SDK: event name, value, parameters as
// JSON, wall-clock time (UTC) and the run's session id. Without a data folder, or when the file cannot be
// used, the records live in memory (with an error line for a file that failed).
class EventDatabase {
public:
    static constexpr const char* kFileName = "analytics.db";
    static const char* tableName(EventTable table);

    EventDatabase(const std::filesystem::path& dataDir, EventTable table);
    ~EventDatabase();
    EventDatabase(const EventDatabase&) = delete;
    EventDatabase& operator=(const EventDatabase&) = delete;

    // False, with an error line, when the record could not be written.
    bool insert(const std::string& name, std::optional<double> value, const std::string& parametersJson);
    int count() const;

private:
    struct Connection;
    bool openFile(const std::filesystem::path& file);
    bool prepareTable();

    std::unique_ptr<Connection> db_;
    EventTable table_;
};

}  // namespace engine::sdk
