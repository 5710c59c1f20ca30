/*
 * Opens preference stores on files that are garbage, cut short or unreachable, and checks that a
 * usable store comes back each time. A damaged file must survive under a new name with its bytes
 * unchanged, while a fresh store takes its place. Where no file can be made at all, the store
 * works in memory.
 */
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/store/PreferenceStore.h"
#include "engine/store/TempFolder.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Finds the copies by their name prefix. The order of a directory listing is unspecified, so
// callers must not rely on which copy comes first.
std::vector<fs::path> movedAside(const TempFolder& folder) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder.path()))
        if (entry.path().filename().string().starts_with("prefs.db.corrupt-")) found.push_back(entry.path());
    return found;
}

// Reads in binary so bytes compare exactly; a file that cannot be opened gives an empty string.
std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The damaged file is kept under a new name, one error line names both paths, and the store that
// comes back is a working, empty, file-backed store.
void expectReplaced(const TempFolder& folder, const std::string& damagedBytes) {
    const fs::path file = folder / "prefs.db";
    Log::Capture log;
    std::unique_ptr<PreferenceStore> store = PreferenceStore::open(file);

    const std::vector<fs::path> aside = movedAside(folder);
    // A failed ASSERT leaves this helper only, not the test that called it.
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(contents(aside[0]), damagedBytes);
    ASSERT_EQ(log.count(LogLevel::Error), 1);
    const std::string& line = log.entries()[0].message;
    // The closing quote is part of the search, because the new name begins with the old path and
    // would match without it.
    EXPECT_NE(line.find(file.string() + "\""), std::string::npos) << line;
    EXPECT_NE(line.find(aside[0].string()), std::string::npos) << line;

    EXPECT_EQ(store->file(), file);
    // The truncated database had this key, so finding it would mean old data came through.
    EXPECT_FALSE(store->hasKey("key0"));
    ASSERT_TRUE(store->setInt("after", 1));
    // Closes the store first, so the value read next must come from the file.
    store.reset();
    EXPECT_EQ(PreferenceStore::open(file)->getInt("after"), 1);
}

TEST(DamagedPreferenceStore, GarbageFileIsMovedAside) {
    TempFolder folder;
    std::string garbage;
    // A repeatable pattern of bytes from 0 to 250, starting with 0 and 138, so it lacks the header
    // of an SQLite file.
    for (int i = 0; i < 5000; ++i) garbage += static_cast<char>((i * 7919) % 251);
    std::ofstream(folder / "prefs.db", std::ios::binary) << garbage;
    expectReplaced(folder, garbage);
}

TEST(DamagedPreferenceStore, TruncatedDatabaseIsMovedAside) {
    TempFolder folder;
    const fs::path file = folder / "prefs.db";
    {
        std::unique_ptr<PreferenceStore> store = PreferenceStore::open(file);
        // 400 values of 300 characters make about 120,000 bytes, enough for many pages. Half the
        // file then still has a valid header but lacks pages it refers to.
        for (int i = 0; i < 400; ++i) store->setString("key" + std::to_string(i), std::string(300, 'a' + i % 26));
    }
    ASSERT_FALSE(fs::exists(folder / "prefs.db-wal"));  // closing folded the log into the file
    fs::resize_file(file, fs::file_size(file) / 2);
    // The argument is read before the helper opens the store, so it holds the damaged bytes.
    expectReplaced(folder, contents(file));
}

TEST(DamagedPreferenceStore, SecondDamageKeepsTheFirstCopy) {
    TempFolder folder;
    Log::Capture log;
    std::ofstream(folder / "prefs.db", std::ios::binary) << std::string(4096, 'x');
    // The returned store is dropped at once, which closes the file before the next line overwrites
    // it.
    PreferenceStore::open(folder / "prefs.db");
    std::ofstream(folder / "prefs.db", std::ios::binary) << std::string(4096, 'y');
    PreferenceStore::open(folder / "prefs.db");
    const std::vector<fs::path> aside = movedAside(folder);
    ASSERT_EQ(aside.size(), 2u);
    EXPECT_NE(contents(aside[0]), contents(aside[1]));
}

TEST(DamagedPreferenceStore, UnusablePathFallsBackToMemory) {
    TempFolder folder;
    std::ofstream(folder / "file") << "a file, not a folder";
    Log::Capture log;
    // The parent of this path is a regular file, so no database can be created there.
    std::unique_ptr<PreferenceStore> store = PreferenceStore::open(folder / "file" / "prefs.db");
    EXPECT_EQ(log.count(LogLevel::Error), 1);
    EXPECT_TRUE(log.contains("memory"));
    // An empty path is how a store in memory shows itself.
    EXPECT_TRUE(store->file().empty());
    ASSERT_TRUE(store->setString("k", "v"));
    EXPECT_EQ(store->getString("k"), "v");
}

}  // namespace
}  // namespace engine
