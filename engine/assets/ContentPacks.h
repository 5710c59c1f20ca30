#pragma once
#include <string_view>

namespace engine {

// The browser's page fetches the resources of the later areas in packs, when they are first needed or in
// the background; a game that wants a file of such a pack asks whether it is there yet. Natively, and for
// every file outside those packs, the answer is always yes.
class ContentPacks {
public:
    enum class State { Present, Loading, Failed };
    static State state(std::string_view resourcePath);
    // Fetches the file's pack ahead of the others (again, after a failure).
    static void request(std::string_view resourcePath);
    static float progress(std::string_view resourcePath);  // 0..1
};

}  // namespace engine
