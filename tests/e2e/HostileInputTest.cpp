// Command lines an attacker or a slip of the hand gives: refused at once with exit 2, never read
// without limit, never blocking, never written through a link.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/RunGame.h"

namespace {

namespace fs = std::filesystem;

// Reads in binary so the comparison is byte for byte; a file that cannot be opened gives an empty
// string.
std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(HostileInput, BadOptionFilesAndEmptyPathsAreRefused) {
    e2e::TempDir dir("hostile-input");
    const fs::path fifo = dir.path / "script.fifo", big = dir.path / "big.json";
    // Nobody writes to this pipe, so a plain blocking open for reading would hang instead of
    // returning.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::ofstream{big}.close();
    // The file must exist before it can be resized, hence the empty stream above; 5u << 20 is
    // 5,242,880 bytes.
    fs::resize_file(big, 5u << 20);  // sparse: costs no disk
    const std::string data = (dir.path / "data").string();
    const std::vector<std::vector<std::string>> refused = {
        {"--config", "/dev/zero"},
        {"--config", big.string()},
        {"--config", dir.path.string()},
        {"--script", fifo.string()},
        {"--script", "/dev/urandom"},
        {"--script", big.string()},
        {"--data-dir", ""},
        {"--gallery", ""},
        {"--headless", "--data-dir", data, "--seconds", "nan"},
    };
    for (const std::vector<std::string>& args : refused) {
        std::string shown;
        // The quotes keep an empty argument visible in the failure message.
        for (const std::string& a : args) shown += "'" + a + "' ";
        EXPECT_EQ(e2e::runGame(args), 2) << shown;
    }
    // Only the last row names this folder, so its absence shows that the bad number was refused
    // before the folder was made.
    EXPECT_FALSE(fs::exists(data)) << "nothing ran";
}

TEST(HostileInput, AReportThatCannotBeWrittenFailsTheRun) {
    e2e::TempDir dir("hostile-report");
    // This device opens normally and fails on writing, so the error appears only once the report
    // is written out. The expected code is 1, apart from the 2 for refused options.
    EXPECT_EQ(e2e::runGame({"--headless", "--data-dir", (dir.path / "data").string(), "--frames", "2", "--report",
                            "/dev/full"}),
              1);
}

TEST(HostileInput, TheGalleryReplacesLinksInItsFolderInsteadOfWritingThroughThem) {
    e2e::TempDir dir("hostile-gallery");
    const fs::path gallery = dir.path / "gallery", target = dir.path / "precious.txt";
    fs::create_directories(gallery);
    std::ofstream(target) << "keep me";
    // The link takes the name of a file the gallery itself writes, so the run is bound to meet it.
    fs::create_symlink(target, gallery / "splash.json");
    ASSERT_EQ(e2e::runGame({"--gallery", gallery.string(), "--headless"}), 0);
    EXPECT_EQ(contents(target), "keep me");
    // symlink_status looks at the entry itself; following the link would find the regular target
    // and pass even with the link still there.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(gallery / "splash.json")));
    for (const auto& entry : fs::directory_iterator(gallery))
        EXPECT_NE(entry.path().filename().string().front(), '.') << "left behind: " << entry.path();
}

}  // namespace
