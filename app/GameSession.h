#pragma once
#include <iosfwd>

#include "app/Options.h"
#include "app/Report.h"

// One run of the game: the world with its two scenes, the platform services wired to the command line,
// the app loop, and the report at exit.
class GameSession {
public:
    explicit GameSession(Options options);
    int run();

    static int printAnalyticsSummary(const Options& options, std::ostream& out);

private:
    void fillReport(Report& report) const;

    Options options_;
};
