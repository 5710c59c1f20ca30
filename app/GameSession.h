#pragma once
#include <iosfwd>
#include <memory>

#include "app/Options.h"
#include "app/Report.h"

// One run of the game: the world with its two scenes, the platform services wired to the command line,
// the app loop, and the report at exit.
class GameSession {
public:
    explicit GameSession(Options options);
    ~GameSession();
    // Natively: plays to the end and returns the exit code. In the browser the page drives the frames:
    // run() returns once the game is set up, and the report is written when the frames end.
    int run();

    static int printAnalyticsSummary(const Options& options, std::ostream& out);

private:
    void fillReport(Report& report) const;
    int finish(int exitCode);

    struct Running;
    Options options_;
    std::unique_ptr<Running> running_;
    Report report_;
    int logSink_ = 0;
    int errorLines_ = 0;
};
