#pragma once
#include <string>

#include "game/foundation/HardDataBase.h"

namespace Corvane {

struct HardDataKeys {};  // keeps this copy's key lists apart from Tessarin's

// A persistent value (see foundation::HardDataBase). No conversion to T: read value().
template <typename T>
class HardData : public foundation::HardDataBase<HardDataKeys, T> {
public:
    using foundation::HardDataBase<HardDataKeys, T>::HardDataBase;
};

class HardDataCleaner {
public:
    // Deletes the stored entries of every int, float, string and bool value of this copy, in that
    // order. Dates are left alone.
    static void Clean();
};

}  // namespace Corvane
