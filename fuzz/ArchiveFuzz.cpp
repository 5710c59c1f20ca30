// Archive reader: any bytes must give an archive or an error line; every entry of an archive that opens
// is read, every template and the manifest loaded, and everything released again. Inputs whose first
// byte is odd are turned into a well-formed zip first (entries "name\0content\0..."), so that mutations
// reach the entry checks and the templates inside instead of dying at the checksums.
#include <zip.h>

#include <cstdint>
#include <string>

#include "engine/assets/AssetArchive.h"
#include "engine/assets/Template.h"
#include "engine/assets/TextAsset.h"
#include "engine/core/Log.h"
#include "fuzz/TemplateFuzzing.h"

namespace {

std::vector<std::uint8_t> zipOf(const std::uint8_t* data, size_t size) {
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            parts.emplace_back();
        else
            parts.back() += static_cast<char>(data[i]);
    }
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* za = target ? zip_open_from_source(target, ZIP_TRUNCATE, &error) : nullptr;
    if (!za) {
        if (target) zip_source_free(target);
        return {};
    }
    zip_source_keep(target);
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        zip_source_t* src = zip_source_buffer(za, parts[i + 1].data(), parts[i + 1].size(), 0);
        if (src && zip_file_add(za, parts[i].c_str(), src, ZIP_FL_ENC_RAW | ZIP_FL_OVERWRITE) < 0) zip_source_free(src);
    }
    std::vector<std::uint8_t> out;
    if (zip_close(za) != 0) {
        zip_discard(za);
    } else if (zip_source_open(target) == 0) {  // fails for an archive without entries: libzip writes nothing
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_source_stat(target, &st) == 0) {
            out.resize(st.size);
            if (zip_source_read(target, out.data(), out.size()) != static_cast<zip_int64_t>(out.size())) out.clear();
        }
        zip_source_close(target);
    }
    zip_source_free(target);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    static const bool ready = [] {
        engine::Log::setEnabled(false);
        engine::ComponentRegistry::add<FuzzDecor>("FuzzDecor");
        return true;
    }();
    (void)ready;
    std::vector<std::uint8_t> bytes = size > 0 && (data[0] & 1) ? zipOf(data + 1, size - 1)
                                                                 : std::vector<std::uint8_t>(data, data + size);
    auto archive = engine::AssetArchive::openMemory(std::move(bytes), "fuzz.gpkg");
    if (!archive) return 0;
    for (const std::string& entry : archive->entryNames()) archive->read(entry);
    for (const std::string& name : archive->templateNames()) archive->loadTemplate(name);
    if (archive->hasManifest()) archive->loadManifest();
    engine::AssetArchive::unloadAll();
    return 0;
}
