#pragma once
#include <filesystem>
#include <ostream>

namespace engine::sdk {

// Prints, per level number, how many starts, restarts and completions the social-analytics stand-in
// recorded in "<dataDir>/analytics.db", and the mean stars of the completions. Returns the exit code:
// 0, or 1 (with a line saying why) when there is no readable database.
int printAnalyticsSummary(const std::filesystem::path& dataDir, std::ostream& out);

}  // namespace engine::sdk
