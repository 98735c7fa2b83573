#pragma once
// Level select: the levels as cards, four to a page, on a strip of pages the player swipes (with
// inertia and snapping) or steps through with arrows; locked cards show a notice; pages of the
// host's recommended apps may follow.
#include "engine/display/Button.h"
#include "engine/display/Image.h"
#include "engine/display/TouchEvent.h"
#include "game/ToolsRef.h"

#include <nlohmann/json.hpp>
#include <optional>

namespace wugo {

class GameSelect : public ToolsRef {
public:
    static constexpr const char* CLASS_NAME = "GameSelect";
    std::string className() const override { return CLASS_NAME; }

    void onInit() override;
    // Sets the current page (0, −1, −2 …); without one, the page the strip is nearest to.
    void updateIndex(std::optional<int> page = std::nullopt);
    // Hides level pages that lie wholly off the stage.
    void updateDraw();
    // Builds the recommendation pages once their icons are loaded (num = 1).
    void onProgress(double num);

    int levelIndex() const { return _levelIndex; }
    // The index of the last page.
    int lastPage() const;
    bool isLevelPage(int page) const { return page >= -(levelCount() / 4 - 1); }

    double backToHomeTimes = 0;
    nlohmann::json recmdData = nlohmann::json::array();
    std::vector<engine::ButtonPtr> appList;

private:
    static int levelCount();
    void createLevel();
    void loadRecommendations();
    engine::SpritePtr addPage(int pageNumber);
    void onTouch(engine::TouchEvent& e);
    void onFrame();
    void onTriggered(const std::string& button);
    void setStar(int page, const engine::TexturePtr& texture);

    engine::SpritePtr _levelSprite;
    engine::SpritePtr _starSprite;
    std::vector<engine::SpritePtr> _sprs;
    engine::TexturePtr _star1, _star2;
    int _levelIndex = 0;
    bool _touch = false;
    int _gox = 0;
    bool _isMove = false;
};

} // namespace wugo
