#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Runs the game binary with the arguments and returns its exit code.
int runGame(const std::vector<std::string>& args) {
    std::vector<std::string> all{FROSTING_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

nlohmann::json readReport(const fs::path& file) {
    std::ifstream in(file);
    return nlohmann::json::parse(in, nullptr, false);
}

struct TempDir {
    fs::path path = fs::temp_directory_path() / ("frosting_e2e_" + std::to_string(::getpid()));
    TempDir() { fs::create_directories(path); }
    ~TempDir() { fs::remove_all(path); }
};

}  // namespace

TEST(EndToEnd, TwoLevelsPlayedThenProgressKeptAfterARestart) {
    TempDir dir;
    const std::string data = (dir.path / "data").string();
    const fs::path first = dir.path / "first.json", second = dir.path / "second.json";

    ASSERT_EQ(runGame({"--headless", "--seed", "7", "--data-dir", data, "--autoplay", "1-2", "--seconds", "900",
                       "--report", first.string()}),
              0);
    const nlohmann::json played = readReport(first);
    ASSERT_TRUE(played.is_object());
    ASSERT_EQ(played["levels"].size(), 2u) << played.dump(2);
    for (const auto& level : played["levels"]) {
        EXPECT_TRUE(level["completed"].get<bool>());
        EXPECT_GE(level["stars"].get<int>(), 1);
    }
    EXPECT_EQ(played["levels"][1]["number"].get<int>(), 2) << "the next level followed the first";
    const int stars = played["progress"]["totalStars"].get<int>();
    EXPECT_GE(stars, 2);

    ASSERT_EQ(runGame({"--headless", "--data-dir", data, "--seconds", "6", "--report", second.string()}), 0);
    const nlohmann::json resumed = readReport(second);
    EXPECT_EQ(resumed["progress"]["totalStars"].get<int>(), stars) << "stars survive the restart";
    EXPECT_EQ(resumed["progress"]["lastLevel"].get<int>(), played["progress"]["lastLevel"].get<int>());
    EXPECT_EQ(resumed["progress"]["lastLevel"].get<int>(), 2) << "the third level is the next to play";
}
