#pragma once
#include <vector>

// The levels finished in this run, for the report.
struct PlayedLevel {
    int number = 0, area = 0, index = 0;
    bool completed = false;
    int stars = 0;
    float match = 0;
    int seconds = 0;
};

class PlayRecord {
public:
    static void add(const PlayedLevel& level);
    static const std::vector<PlayedLevel>& all();
    static void clear();
};
