#pragma once
#include <string>

#include "engine/core/Component.h"

namespace Quenmark::Ad {

// Opens URLtoOpen in the system browser when the button on the same object is clicked.
class ButtonOpensLink : public engine::Component {
public:
    const char* typeName() const override { return "ButtonOpensLink"; }
    void reflect(engine::Reflector& r) override;

    std::string URLtoOpen;

protected:
    void start() override;
};

}  // namespace Quenmark::Ad
