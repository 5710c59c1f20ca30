/*
 * Turns a filled Report into one JSON document and saves it. write calls toJson for the text and
 * judges success by the state of the stream after closing it, so a failed open, write or flush
 * ends in the same error path.
 */
#include "app/Report.h"

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"

// The lists start as json::array() so that a run without levels or bot phases gives [] and not
// null.
std::string Report::toJson() const {
    nlohmann::json levelList = nlohmann::json::array();
    for (const Level& l : levels)
        levelList.push_back({{"number", l.number}, {"area", l.area}, {"index", l.index}, {"completed", l.completed},
                             {"stars", l.stars}, {"match", l.match}, {"seconds", l.seconds}});
    nlohmann::json phaseList = nlohmann::json::array();
    for (const PhaseTime& p : botPhases)
        phaseList.push_back({{"level", p.level}, {"kind", p.kind}, {"seconds", p.seconds}});
    nlohmann::json j = {
        {"frames", frames},
        {"gameSeconds", gameSeconds},
        {"levels", levelList},
        {"progress", {{"totalStars", totalStars}, {"lastArea", lastArea}, {"lastLevel", lastLevel}}},
        {"frameCost", {{"meanMs", frameMeanMs}, {"p99Ms", frameP99Ms}, {"maxMs", frameMaxMs}}},
        {"ads", {{"sdkReady", sdkReady}, {"consentShown", consentShown}, {"bannerShown", bannerShown},
                 {"interstitialsShown", interstitialsShown}}},
        {"analytics", {{"events", analyticsEvents}}},
        {"dlc", {{"running", dlcRunning}, {"complete", dlcComplete}, {"version", dlcVersion},
                 {"storedLevels", dlcStoredLevels}}},
        {"errors", errors},
        {"bot", {{"phases", phaseList}, {"firstStrandSeconds", botFirstStrand}}},
    };
    // The whole key is absent when nothing was drawn, so a reader must test for it before using
    // its numbers.
    if (rendered)
        j["render"] = {{"drawCallsMax", drawCallsMax},
                       {"uploadKBPlayMax", uploadKBPlayMax},
                       {"drawCallsMean", drawCallsMean},
                       {"uploadKBMax", uploadKBMax},
                       {"drawCallsLast", drawCallsLast},
                       {"uploadKBSettledMax", uploadKBSettledMax}};
    // Log lines may carry any bytes (file names, server text): replace what is not UTF-8.
    return j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool Report::write(const std::string& path) const {
    // Opening truncates, so an earlier report at this path is gone even if the writing then fails.
    std::ofstream out(path, std::ios::trunc);
    // After a failed open the JSON isn't built, and the stream is still in its failed state at the
    // check below.
    if (out) out << toJson() << "\n";
    out.close();  // a full disk shows only when the last bytes leave the buffer
    if (!out) {
        // The log is usually off by now; whoever reads the report must hear it is missing.
        const std::string line = "Report couldn't be written: " + engine::escapedForLog(path);
        // With the log on, Log::error alone carries the message.
        if (!engine::Log::enabled()) std::fprintf(stderr, "%s\n", line.c_str());
        engine::Log::error(line);
        return false;
    }
    return true;
}
