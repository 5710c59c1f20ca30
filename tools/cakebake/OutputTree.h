#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace cakebake {

// A folder the generator writes into. Files keep their bytes (and times) when a run makes them again
// unchanged; files that the last run wrote and this one did not are removed, so that content taken out
// of content/ leaves nothing behind. The list of files is kept in "cakebake.files", rewritten by every
// run: the build uses it as the generator's output.
class OutputTree {
public:
    static constexpr const char* LIST_FILE = "cakebake.files";

    explicit OutputTree(std::filesystem::path root);

    // `relative` uses '/' between folders. Writing one path twice must give the same bytes.
    bool write(const std::string& relative, std::string_view bytes, std::string& error);
    bool write(const std::string& relative, const std::vector<std::uint8_t>& bytes, std::string& error);
    bool contains(const std::string& relative) const { return written_.count(relative) > 0; }
    size_t fileCount() const { return written_.size(); }
    const std::filesystem::path& root() const { return root_; }

    // Removes what the last run left that this one did not write, then writes the list.
    bool finish(std::string& error);

private:
    std::filesystem::path root_;
    std::map<std::string, std::size_t> written_;  // path -> hash of its bytes
};

}  // namespace cakebake
