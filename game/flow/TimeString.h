#pragma once
#include <string>

class TimeString {
public:
    // "m:ss": clamped to 0.., rounded to the nearest second with halves to even.
    static std::string FromSeconds_0toMAX(float seconds);
};
