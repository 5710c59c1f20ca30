// Templates in binary form: any bytes must give a template or an error line, never a crash; a
// template that loads must instantiate, and its text form must load again.
#include <cstdint>

#include "fuzz/TemplateFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    if (auto t = engine::Template::parseBinary({data, size}, templateFuzzResolver(), "fuzz")) checkLoadedTemplate(*t);
    return 0;
}
