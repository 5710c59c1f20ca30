#pragma once

namespace engine {

// The device's vibration motor. Desktops have none: the request is logged.
class Vibration {
public:
    static void vibrate(int milliseconds);
    static int count();  // requests so far, for the report and tests
};

}  // namespace engine
