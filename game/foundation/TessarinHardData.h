#pragma once
#include <string>

#include "game/foundation/HardDataBase.h"

namespace Tessarin {

struct HardDataKeys {};  // keeps this copy's key lists apart from Corvane's

// A persistent value (see foundation::HardDataBase). Reads as its value where a T is expected.
template <typename T>
class HardData : public foundation::HardDataBase<HardDataKeys, T> {
public:
    using foundation::HardDataBase<HardDataKeys, T>::HardDataBase;

    operator const T&() const { return this->value(); }
};

class HardDataCleaner {
public:
    // Deletes the stored entries of every int, float, string and bool value of this copy, in that
    // order. Dates are left alone.
    static void Clean();
};

}  // namespace Tessarin
