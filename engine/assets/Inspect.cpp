/*
 * Builds a JSON view of a template or an archive and prints it to `out`, or writes one error line
 * to `err` and returns 2. inspect() sends names ending in ".gpkg" to inspectArchive() and
 * otherwise tries the resources first, then a plain file on disk. The engine log is silenced for
 * the whole run, and its captured errors supply the reason when opening, loading or parsing fails.
 */
#include "engine/assets/Inspect.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/assets/AssetArchive.h"
#include "engine/assets/JsonFields.h"
#include "engine/assets/Resources.h"
#include "engine/assets/Template.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

// Keeps the engine log quiet while inspecting and remembers its first error.
class QuietLog {
public:
    // The old state is read in the initialiser, before the body switches the log off, so the
    // destructor can put back exactly what was there.
    QuietLog() : wasEnabled_(Log::enabled()) { Log::setEnabled(false); }
    ~QuietLog() { Log::setEnabled(wasEnabled_); }
    // `fallback` is used when a step failed without logging anything at error level.
    std::string firstError(const std::string& fallback) const {
        for (const LogEntry& e : capture_.entries())
            if (e.level == LogLevel::Error) return e.message;
        return fallback;
    }

private:
    bool wasEnabled_;
    Log::Capture capture_;
};

bool endsWith(std::string_view s, std::string_view suffix) {
    // The size test must come first: with a suffix longer than `s` the subtraction would wrap
    // round and substr would throw.
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Goes through the text form and back, so that the template nests in the document as objects
// instead of one long string.
json::Json treeOf(const Template& t) {
    json::Json doc;
    std::string error;
    json::parse(t.toJson(), doc, error);
    return doc;
}

int inspectArchive(const std::string& file, std::ostream& out, std::ostream& err, QuietLog& log) {
    auto archive = AssetArchive::open(file);
    if (!archive) {
        err << "error: " << log.firstError("archive '" + file + "' couldn't be opened") << "\n";
        return 2;
    }
    json::Json doc = json::Json::object();
    doc["archive"] = archive->name();
    doc["entries"] = archive->entryNames();
    if (archive->hasManifest()) {
        auto manifest = archive->loadManifest();
        if (!manifest) {
            // Once the archive is open, every way out unloads it first, the error returns
            // included.
            archive->unload();
            err << "error: " << log.firstError("the manifest is broken") << "\n";
            return 2;
        }
        json::Json m;
        std::string e;
        json::parse(manifest->toJson(), m, e);
        doc["manifest"] = std::move(m);
    }
    json::Json templates = json::Json::object();
    for (const std::string& name : archive->templateNames()) {
        auto t = archive->loadTemplate(name);
        if (!t) {
            archive->unload();
            err << "error: " << log.firstError("template '" + name + "' is broken") << "\n";
            return 2;
        }
        templates[name] = treeOf(*t);
    }
    doc["templates"] = std::move(templates);
    archive->unload();
    // Printed only when all parts have loaded, so a broken archive leaves `out` untouched.
    out << json::dump(doc) << "\n";
    return 0;
}

}  // namespace

int inspect(const std::string& pathOrArchive, std::ostream& out, std::ostream& err) {
    QuietLog log;
    if (endsWith(pathOrArchive, ".gpkg")) return inspectArchive(pathOrArchive, out, err, log);

    std::shared_ptr<Template> t;
    // A template in the resources wins over a file on disk with the same path.
    if (isSafeResourcePath(pathOrArchive) && Resources::exists(pathOrArchive, AssetType::Template)) {
        t = Resources::load<Template>(pathOrArchive);
    } else if (std::error_code ec; std::filesystem::is_regular_file(pathOrArchive, ec)) {
        // Checked before reading: a huge file would otherwise be read whole just to be refused.
        const auto size = std::filesystem::file_size(pathOrArchive, ec);
        if (ec || size > json::kMaxFileBytes) {
            // The shift by 20 turns bytes into MiB: 1048576 >> 20 is 1.
            err << "error: '" << pathOrArchive << "' is larger than " << (json::kMaxFileBytes >> 20)
                << " MiB, more than a template may be\n";
            return 2;
        }
        std::ifstream in(pathOrArchive, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        t = Template::parse(text.str(), {}, pathOrArchive);
    } else {
        err << "error: no template '" << pathOrArchive << "' in the resources at '" << Resources::root().string()
            << "' and no such file\n";
        return 2;
    }
    // Covers both routes above, the resource load and the parsed file.
    if (!t) {
        err << "error: " << log.firstError("template '" + pathOrArchive + "' is broken") << "\n";
        return 2;
    }
    out << t->toJson();
    return 0;
}

}  // namespace engine
