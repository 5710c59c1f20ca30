#pragma once
#include <ostream>
#include <string>

namespace engine {

// Prints a template's object tree (objects, components, fields) as JSON: `pathOrArchive` is a resource
// path ("Area 1/B_P/SC"), a template file, or a ".gpkg" archive (its entries, manifest and templates).
// Returns 0, or 2 after one error line on `err` when the input is broken. Component and data asset types
// must be registered first.
int inspect(const std::string& pathOrArchive, std::ostream& out, std::ostream& err);

}  // namespace engine
