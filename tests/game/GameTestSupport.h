#pragma once
// What the game's tests share: a root screen to stand in for GameMain, a headless application's
// options, the shipped catalogue, and the scripted host's last call of a name.
#include "engine/app/AppOptions.h"
#include "game/ToolsRef.h"
#include "host/ScriptedHostChannel.h"

#include <memory>
#include <pugixml.hpp>
#include <string>

namespace game_test {

class TestRoot : public wugo::ToolsRef {
public:
    std::string className() const override { return "TestRoot"; }
};

inline engine::AppOptions headless() {
    engine::AppOptions o;
    o.headless = true;
    return o;
}

// assets/data/level.xml; null when it cannot be read.
inline std::shared_ptr<pugi::xml_document> shippedCatalogue() {
    auto doc = std::make_shared<pugi::xml_document>();
    return doc->load_file((std::string(WUGO_DATA_DIR) + "/level.xml").c_str()) ? doc : nullptr;
}

// The last call of that name the host received, or null.
inline const wugo::ScriptedHostChannel::Call* lastCall(const wugo::ScriptedHostChannel& host, const std::string& name) {
    const wugo::ScriptedHostChannel::Call* found = nullptr;
    for (const auto& call : host.calls())
        if (call.name == name) found = &call;
    return found;
}

} // namespace game_test
