/*
 * Writes generated files under one root folder and removes those left over from an earlier run.
 * Each write checks the path, leaves a file with equal content untouched and notes the path with a
 * hash of its bytes. finish() compares these notes with the list file of the previous run, deletes
 * what is no longer made and saves the new list. It must therefore come after the last write: a
 * listed file not yet written in this run would be deleted.
 */
#include "tools/cakebake/OutputTree.h"

#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>

namespace cakebake {
namespace {

namespace fs = std::filesystem;

// Sizes are compared first, so a file is read only when they match. A missing file or a failed
// size query counts as different.
bool sameContent(const fs::path& file, std::string_view bytes) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec) || fs::file_size(file, ec) != bytes.size()) return false;
    std::ifstream in(file, std::ios::binary);
    const std::string existing((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return existing == bytes;
}

bool writeFile(const fs::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing before the check flushes the buffer, so a write that fails at that point, on a full
    // disk for instance, is reported too.
    out.close();
    return static_cast<bool>(out);
}

}  // namespace

OutputTree::OutputTree(fs::path root) : root_(std::move(root)) {}

bool OutputTree::write(const std::string& relative, std::string_view bytes, std::string& error) {
    const std::size_t hash = std::hash<std::string_view>{}(bytes);
    // The same path may be written again with the same content, which does nothing. Only hashes
    // are kept, so equal hashes count as equal content.
    if (auto it = written_.find(relative); it != written_.end()) {
        if (it->second == hash) return true;
        error = relative + " is made twice with different content";
        return false;
    }
    // Any ".." is refused, even inside a name such as "a..b". The list file's own name is reserved
    // for finish().
    if (relative.empty() || relative.front() == '/' || relative.find("..") != std::string::npos ||
        relative == LIST_FILE) {
        error = "unsafe output path \"" + relative + "\"";
        return false;
    }
    const fs::path file = root_ / fs::path(relative);
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if (ec) {
        error = "can't create " + file.parent_path().string() + ": " + ec.message();
        return false;
    }
    if (!sameContent(file, bytes) && !writeFile(file, bytes)) {
        error = "can't write " + file.string();
        return false;
    }
    // Noted only after success, so a failed path isn't listed as made.
    written_.emplace(relative, hash);
    return true;
}

bool OutputTree::write(const std::string& relative, const std::vector<std::uint8_t>& bytes, std::string& error) {
    return write(relative, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error);
}

bool OutputTree::finish(std::string& error) {
    const fs::path list = root_ / LIST_FILE;
    std::error_code ec;
    {
        // The inner block closes the old list before the same file is opened again for writing.
        std::ifstream in(list);
        std::string line;
        while (std::getline(in, line)) {
            // Lines from the list get the same path checks as write(), since they decide what is
            // deleted.
            if (line.empty() || written_.count(line) || line.find("..") != std::string::npos || line.front() == '/') continue;
            fs::path file = root_ / fs::path(line);
            fs::remove(file, ec);
            // Folders emptied by that go too, up to the root.
            for (fs::path dir = file.parent_path(); dir != root_ && fs::is_empty(dir, ec) && !ec; dir = dir.parent_path())
                fs::remove(dir, ec);
        }
    }
    std::string text;
    for (const auto& [path, hash] : written_) text += path + "\n";
    fs::create_directories(root_, ec);
    if (!writeFile(list, text)) {
        error = "can't write " + list.string();
        return false;
    }
    return true;
}

}  // namespace cakebake
