/*
 * Shrinks and writes JSON text character by character, without parsing it, so compactJson relies
 * on its input being valid JSON.
 */
#include "tools/cakebake/JsonText.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace cakebake {

std::string compactJson(std::string_view json) {
    std::string out;
    out.reserve(json.size() / 2);
    bool inString = false;
    bool escaped = false;
    for (char c : json) {
        if (inString) {
            out.push_back(c);
            // The character after a backslash is taken as it is, so an escaped quote doesn't end
            // the string and an escaped backslash doesn't escape what follows.
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
        if (c == '"') inString = true;
        out.push_back(c);
    }
    return out;
}

std::string jsonString(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out.push_back(c);
                }
        }
    }
    return out + "\"";
}

std::string jsonNumber(float value) {
    // JSON has no form for infinity or NaN.
    if (!std::isfinite(value)) return "0";
    if (value == 0.0f) return "0";  // no "-0"
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

}  // namespace cakebake
