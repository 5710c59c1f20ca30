// Template reader: any bytes must give a template or an error line, never a crash; a template that
// loads must instantiate and write out to text that loads again.
#include <cstdint>
#include <string_view>

#include "fuzz/TemplateFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto t = engine::Template::parse(text, templateFuzzResolver(), "fuzz")) checkLoadedTemplate(*t);
    return 0;
}
