#pragma once
#include <cstddef>
#include <functional>
#include <string_view>

#include "engine/core/Component.h"

namespace Quenmark::DLC {

// Asks the content server whether it holds another version than the stored copy. On a new version the
// persistent flags are reset for it before the answer. Failed requests are repeated at once, up to
// VersionDownloadAttemptMax + 1 repeats.
class VersionControl : public engine::Component {
public:
    const char* typeName() const override { return "VersionControl"; }

    // `OnComplete` gets true (new version, flags reset) or false (same version, or unreachable), once.
    void CheckVersion(std::function<void(bool)> OnComplete);

    // The largest version file taken; anything bigger is a server error, not a version.
    static constexpr std::size_t MAX_VERSION_BYTES = 4096;

    // A version text is one short line of printable characters, not only blanks and without markup,
    // optionally followed by a line break (kept as part of it). Anything else (an HTML page, an empty body)
    // counts as a failed request. The packer refuses to write anything else.
    static constexpr std::size_t MAX_VERSION_TOKEN = 64;
    static bool IsVersionText(std::string_view text);

    int attemptVersion = 0;

private:
    engine::Routine DownloadVersion();
    void NeedToUpdate();
    void NoNeedToUpdate();
    void report(bool needUpdate);

    std::function<void(bool)> savedCallback;
};

}  // namespace Quenmark::DLC
