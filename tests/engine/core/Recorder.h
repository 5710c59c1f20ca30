/*
 * Lets the life-cycle tests compare the order of hook calls as a plain list of strings, kept
 * outside the component so that it can still be read once the component is destroyed.
 */
#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"

// A component that writes every life-cycle call into a shared journal.
class Recorder : public engine::Component {
public:
    // The journal is not owned and must outlive the component, since onDestroy() still writes to
    // it.
    explicit Recorder(std::vector<std::string>* journal, std::string tag = "") : journal_(journal), tag_(std::move(tag)) {}
    const char* typeName() const override { return "Recorder"; }

protected:
    void awake() override { note("awake"); }
    void onEnable() override { note("enable"); }
    void start() override { note("start"); }
    void update() override { note("update"); }
    void fixedUpdate() override { note("fixed"); }
    void onDisable() override { note("disable"); }
    void onDestroy() override { note("destroy"); }

private:
    // Tag "p" turns awake into "p:awake"; without a tag the bare name is written.
    void note(const char* what) { journal_->push_back(tag_.empty() ? what : tag_ + ":" + what); }
    std::vector<std::string>* journal_;
    std::string tag_;
};
