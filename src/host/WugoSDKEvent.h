#pragma once
// The events the host bridge raises for the game, with their payload in targetData().
#include "engine/display/Event.h"

namespace wugo {

class WugoSDKEvent : public engine::Event {
public:
    static constexpr const char* VIDEO_REWARD = "video_reward";
    static constexpr const char* VIDEO_ERROR = "video_error";
    static constexpr const char* VIDEO_START = "video_start";
    static constexpr const char* SHARE_SUCCESS = "share_success";
    static constexpr const char* SHARE_ERROR = "share_error";
    static constexpr const char* RECOMMENDS = "recommends";
    static constexpr const char* AD_SHOW = "ad_show";
    static constexpr const char* AD_CLOSE = "ad_close";
    static constexpr const char* AD_ERROR = "ad_error";
    static constexpr const char* SOUND_CLOSE = "sound_close";
    static constexpr const char* SOUND_PLAY = "sound_play";

    explicit WugoSDKEvent(std::string type, std::string targetData = {})
        : engine::Event(std::move(type), false, std::move(targetData)) {}

    // The payload; empty when the event carries none.
    const std::string& targetData() const { return data(); }
};

} // namespace wugo
