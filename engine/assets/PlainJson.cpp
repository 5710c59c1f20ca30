#include "engine/assets/PlainJson.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

namespace engine::json {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

class Reader {
public:
    explicit Reader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

    bool document(Json& out) {
        skipSpace();
        if (!value(out, 0)) return false;
        skipSpace();
        return p_ == end_;
    }

private:
    void skipSpace() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }

    bool next(char c) {
        skipSpace();
        if (p_ == end_ || *p_ != c) return false;
        ++p_;
        return true;
    }

    bool literal(std::string_view word) {
        if (static_cast<size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return false;
        p_ += word.size();
        return true;
    }

    bool value(Json& out, int depth) {
        if (p_ == end_) return false;
        switch (*p_) {
            case '{': return object(out, depth + 1);
            case '[': return array(out, depth + 1);
            case '"': {
                std::string s;
                if (!string(s)) return false;
                out = std::move(s);
                return true;
            }
            case 't': out = true; return literal("true");
            case 'f': out = false; return literal("false");
            case 'n': out = nullptr; return literal("null");
            default: return number(out);
        }
    }

    bool object(Json& out, int depth) {
        if (depth > kMaxDepth) return false;
        ++p_;
        out = Json::object();
        if (next('}')) return true;
        // Members gather in a list of this depth's own, and go into the object at once: an object
        // growing member by member would copy its members' trees (their keys are const), and the
        // lists are reused from one object to the next.
        if (members_.empty()) members_.resize(kMaxDepth + 1);  // once, so that `members` stays put
        std::vector<std::pair<std::string, Json>>& members = members_[static_cast<size_t>(depth)];
        members.clear();
        do {
            skipSpace();
            members.emplace_back();
            if (!string(members.back().first) || !next(':')) return false;
            skipSpace();
            if (!value(members.back().second, depth)) return false;
        } while (next(','));
        if (!next('}')) return false;
        auto& object = out.get_ref<Json::object_t&>();
        object.reserve(members.size());
        for (auto& [key, value] : members) object[key] = std::move(value);  // a repeated key: first place, last value
        members.clear();
        return true;
    }

    bool array(Json& out, int depth) {
        if (depth > kMaxDepth) return false;
        ++p_;
        out = Json::array();
        if (next(']')) return true;
        auto& items = out.get_ref<Json::array_t&>();
        items.reserve(flatLength());
        do {
            skipSpace();
            items.emplace_back();
            if (!value(items.back(), depth)) return false;
        } while (next(','));
        return next(']');
    }

    // The number of elements of a list of numbers and words (a colour, a list of vertex numbers),
    // counted ahead so that the list is allocated once; 0 when it holds strings, lists or records.
    size_t flatLength() const {
        size_t commas = 0;
        for (const char* q = p_; q != end_; ++q) {
            const char c = *q;
            if (c == ']') return commas + 1;
            if (c == ',') ++commas;
            if (c == '[' || c == '{' || c == '"') return 0;
        }
        return 0;
    }

    // Printable ASCII and the one-letter escapes; anything else goes to nlohmann.
    bool string(std::string& out) {
        if (p_ == end_ || *p_ != '"') return false;
        ++p_;
        out.clear();
        const char* run = p_;
        while (p_ != end_) {
            const char c = *p_;
            if (c == '"') {
                out.append(run, p_);
                ++p_;
                return true;
            }
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) return false;
            if (c != '\\') {
                ++p_;
                continue;
            }
            out.append(run, p_);
            if (++p_ == end_) return false;
            switch (*p_) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                default: return false;
            }
            run = ++p_;
        }
        return false;
    }

    // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?, as nlohmann reads it: a negative integer as
    // signed, another integer as unsigned, the rest as double.
    bool number(Json& out) {
        const char* start = p_;
        const bool negative = p_ != end_ && *p_ == '-';
        if (negative) ++p_;
        if (p_ == end_ || !isDigit(*p_)) return false;
        if (*p_ == '0')
            ++p_;
        else
            while (p_ != end_ && isDigit(*p_)) ++p_;
        bool integer = true;
        if (p_ != end_ && *p_ == '.') {
            integer = false;
            if (++p_ == end_ || !isDigit(*p_)) return false;
            while (p_ != end_ && isDigit(*p_)) ++p_;
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            integer = false;
            if (++p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (p_ == end_ || !isDigit(*p_)) return false;
            while (p_ != end_ && isDigit(*p_)) ++p_;
        }
        if (integer && negative) {
            std::int64_t v = 0;
            const auto r = std::from_chars(start, p_, v);
            if (r.ec != std::errc() || r.ptr != p_) return false;
            out = v;
        } else if (integer) {
            std::uint64_t v = 0;
            const auto r = std::from_chars(start, p_, v);
            if (r.ec != std::errc() || r.ptr != p_) return false;
            out = v;
        } else if (double v = 0; plainDecimal(start, p_, v)) {
            out = v;
        } else {
#if defined(__cpp_lib_to_chars)
            const auto r = std::from_chars(start, p_, v);
            if (r.ec != std::errc() || r.ptr != p_ || !std::isfinite(v)) return false;
            // A tiny value that rounds to zero is left to nlohmann and strtod.
            if (v == 0.0 && !zeroDigits(start, p_)) return false;
            out = v;
#else
            return false;  // the browser's library reads no floating point text: nlohmann does
#endif
        }
        return true;
    }

    // A number of at most 19 digits that make an integer up to 2^53, scaled by a power of ten up to
    // 10^22 either way: the integer and the power are exact doubles, so one multiplication or
    // division rounds as a full conversion does. Nearly every number in our files ("0.15", "1.0",
    // "5.96e-09") is such; the rest go to from_chars.
    static bool plainDecimal(const char* from, const char* to, double& out) {
        static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                  1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        const bool negative = *from == '-';
        if (negative) ++from;
        std::uint64_t digits = 0;
        int count = 0, power = 0;
        bool point = false;
        for (; from != to && *from != 'e' && *from != 'E'; ++from) {
            if (*from == '.') {
                point = true;
                continue;
            }
            digits = digits * 10 + static_cast<std::uint64_t>(*from - '0');
            ++count;
            power -= point;
        }
        if (from != to) {  // the exponent, its grammar already checked
            ++from;
            const bool down = *from == '-';
            if (*from == '-' || *from == '+') ++from;
            int exponent = 0;
            for (; from != to; ++from) {
                if (exponent > 1000) return false;
                exponent = exponent * 10 + (*from - '0');
            }
            power += down ? -exponent : exponent;
        }
        if (count > 19 || digits > (std::uint64_t(1) << 53) || power < -22 || power > 22) return false;
        const double scale = kPowersOfTen[power < 0 ? -power : power];
        const double v = power < 0 ? static_cast<double>(digits) / scale : static_cast<double>(digits) * scale;
        out = negative ? -v : v;
        return true;
    }

    static bool zeroDigits(const char* from, const char* to) {
        for (; from != to && *from != 'e' && *from != 'E'; ++from)
            if (*from >= '1' && *from <= '9') return false;
        return true;
    }

    const char* p_;
    const char* end_;
    std::vector<std::vector<std::pair<std::string, Json>>> members_;  // by depth
};

}  // namespace

bool parsePlainJson(std::string_view text, Json& out) {
    Json parsed;
    if (!Reader(text).document(parsed)) return false;
    out = std::move(parsed);
    return true;
}

}  // namespace engine::json
