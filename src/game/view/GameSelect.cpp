/*
 * Lays out level cards, and app buttons recommended by the host, on pages side by side in one wide
 * container that the player drags or steps through with arrows. Page numbers in _levelIndex run
 * from 0 downwards, so the index times the stage width is the container's resting x. Touches and
 * arrows change the index through updateIndex, and onFrame then moves the container towards it.
 * Recommendation pages are added later, once their icons have loaded. A tap on a card leads to
 * GameReady or the lock notice.
 */
#include "game/view/GameSelect.h"

#include "engine/assets/SymbolRequirements.h"
#include "Log.h"
#include "engine/assets/AssetStore.h"
#include "engine/display/Quad.h"
#include "engine/display/TextField.h"
#include "game/Game.h"
#include "game/GameStart.h"
#include "game/view/GameLockTips.h"
#include "game/view/GameReady.h"
#include "game/utils/WugoSDKConfig.h"

#include <cmath>
#include <set>

namespace wugo {

namespace {
// What this code looks up in the art.
const engine::SymbolRequirements kGameSelectNeeds("CommonMenu", {
    {.symbol = "spr_level", .children = {"back", "shequ", "weChatLogo"}},
    {.symbol = "spr_selectCell", .children = {"bg", "lock", "levelName", "levelNum"}},
});
} // namespace

using namespace engine;

int GameSelect::levelCount() { return Game::getLevelCount(); }

// The result is negative, like _levelIndex. With 24 levels and 10 recommendations, 6 - 1 + 2 gives
// -7: six level pages, 0 to -5, then two for recommendations.
int GameSelect::lastPage() const {
    const double recommendationPages = std::ceil(static_cast<double>(recmdData.size()) / 9);
    return -static_cast<int>(levelCount() / 4.0 - 1 + recommendationPages);
}

void GameSelect::onInit() {
    if (levelCount() == 0) {
        // Without the catalogue there is nothing to choose: back to the start screen.
        log("关卡列表无法读取");
        Game::returnTo(screenClass<GameStart>(), {}, "关卡列表无法读取，请重新安装游戏");
        return;
    }
    auto level = Game::create<Sprite>("spr_level");
    if (level) {
        addChild(level);
        centrePivot(*level);
        align(*level);
    }
    // Listening on the screen and not on the level art also catches the arrows, which createLevel
    // adds beside that art.
    addEventListener(EventType::Triggered, [this](Event& e) { onTriggered(e.data()); });
    if (level) {
        // The art's left edge on the stage, subtracted to turn stage positions into positions
        // inside the art. With a stage 900 wide and art 1000 wide, l is 450 - 500 = -50, so back
        // sits at 60 in the art and 10 on the stage.
        const int l = static_cast<int>(level->x() - level->width() / 2);
        if (auto back = level->getChildByName("back")) back->setX(10 - l);
        if (auto shequ = level->getChildByName("shequ")) {
            shequ->setX(stageWidth() - 10 - shequ->width() - l);
            shequ->setVisible(false);
        }
    }
    // The pages must exist before the touch listener is added, because onTouch uses _levelSprite
    // without a null check.
    createLevel();
    on<TouchEvent>(EventType::Touch, [this](TouchEvent& e) { onTouch(e); });
    addEventListener(EventType::EnterFrame, [this](Event&) { onFrame(); });
    if (level) {
        if (auto logo = level->getChildByName("weChatLogo")) {
            logo->setVisible(!(WugoSDKConfig::getOnlineString("isShowLink", "true") == "false" ||
                               WugoSDKConfig::getReview()));
        }
    }
    Game::playBGSound("Game");
}

SpritePtr GameSelect::addPage(int pageNumber) {
    auto page = Sprite::create();
    _levelSprite->addChild(page);
    align(*page);
    // Page n sits n stage widths to the right of the aligned position, so moving the container by
    // -n widths brings it into view.
    page->setX(page->x() + pageNumber * stageWidth());
    if (auto star = Image::create(_star1)) {
        star->setX(pageNumber * (star->width() + 15));
        // setStar finds the page's marker again by this name.
        star->setName("star" + std::to_string(pageNumber));
        _starSprite->addChild(star);
    }
    return page;
}

void GameSelect::createLevel() {
    _starSprite = Sprite::create();
    addChild(_starSprite);
    _levelSprite = Sprite::create();
    addChild(_levelSprite);
    if (auto s1 = Game::create<Image>("img_star1")) _star1 = s1->texture();
    if (auto s2 = Game::create<Image>("img_star2")) _star2 = s2->texture();

    SpritePtr page;
    for (int i = 0; i < levelCount(); ++i) {
        const int j = i % 4;
        if (j == 0) {
            page = addPage(i / 4);
            // Recommendation pages are not put in this list, so updateDraw never hides them.
            _sprs.push_back(page);
        }
        auto card = Game::create<Sprite>("spr_selectCell");
        if (!card || !page) continue;
        card->setTouchGroup(true);
        const double w = card->width(), h = card->height();
        // Two columns by two rows: j / 2 is the row, and the last term takes the second row back
        // to the first column. With w 200 and h 300, cards 0 to 3 land at x -210, 0, -210, 0 and y
        // -402, -402, -40, -40.
        card->setX(-(w + 10) + j * (w + 10) - (j / 2) * 2 * (w + 10));
        card->setY(-40 - (h + 62) + (j / 2) * (h + 62));
        const std::string cls = Game::getLevelNameFormIndex(i).value_or(std::string());
        // The card carries its level's class name, which onTouch reads back to know what was
        // tapped.
        card->setName(cls);
        if (auto name = card->getChild<TextField>("levelName")) name->setText(Game::getLevelName(cls).value_or(""));
        if (auto num = card->getChild<TextField>("levelNum")) num->setText(std::to_string(i + 1));
        page->addChild(card);
        if (auto texture = Game::assets().texture(std::to_string(Game::getLevelIndex(cls) + 1))) {
            auto icon = Image::create(texture);
            icon->setX(17 * 0.7);
            icon->setY(47 * 0.7);
            icon->setScale(0.7);
            card->addChildAt(icon, 1);
        } else {
            log("icon error");
        }
        auto lock = card->getChildByName("lock");
        if (!Game::isUnlock(cls)) {
            // On a locked card the background moves to the top and covers the icon and texts, then
            // the lock moves above it. Swapping the two steps would bury the lock.
            if (auto bg = card->getChildByName("bg")) card->setChildIndex(bg.get(), card->numChildren() - 1);
            if (lock) card->setChildIndex(lock.get(), card->numChildren() - 1);
        } else if (lock) {
            lock->setVisible(false);
        }
    }
    _starSprite->setY(stageHeight() - 230 * 0.7);
    // Centred only now, since each added page has widened the row of stars.
    _starSprite->setX(stageWidth() / 2 - _starSprite->width() / 2);

    // Must come before updateIndex below, because it fills recmdData, which lastPage counts.
    loadRecommendations();

    auto arrow = [&](const char* name, bool mirrored, std::optional<double> left, std::optional<double> right) {
        auto button = Game::create<Button>("btn_leftRight");
        if (!button) return;
        addChild(button);
        centrePivot(*button);
        if (mirrored) button->setScaleX(-1);
        button->setName(name);
        align(*button, left, right);
    };
    arrow("left", false, 32.0, none);
    arrow("right", true, none, 32.0);

    // Opens on the page of the current level. The cast cuts towards zero, so indices 0 to 3 give
    // page 0 and index 6 gives -1.5, hence -1.
    const int k = Game::getLevelIndex(Game::readString("currentLevelClass"));
    updateIndex(static_cast<int>(-k / 4.0));
}

void GameSelect::loadRecommendations() {
    if (WugoSDKConfig::getReview()) return;
    try {
        auto text = WugoSDKConfig::getRecommendData();
        if (!text || text->empty()) return;
        auto json = nlohmann::json::parse(*text);
        const auto& data = json.at("data");
        if (!data.is_array() || data.empty()) return;
        std::vector<std::string> icons;
        std::set<std::string> seen;
        for (const auto& entry : data) {
            recmdData.push_back(entry);
            std::string icon = entry.value("icon", std::string());
            // An icon shared by several entries is queued once, while recmdData keeps each entry
            // so that positions still match the buttons.
            if (!icon.empty() && seen.insert(icon).second) icons.push_back(icon);
        }
        auto& store = Game::assets();
        store.enqueue(icons);
        // The load can outlast the screen, so the callback holds only a weak pointer and does
        // nothing once the screen is gone or off the stage.
        std::weak_ptr<GameSelect> weak = std::static_pointer_cast<GameSelect>(self());
        store.loadQueue([weak](double num) {
            if (auto screen = weak.lock(); screen && screen->isOnStage()) screen->onProgress(num);
        });
    } catch (...) {
        // No host, no list, or a list that does not parse: no recommendation pages.
    }
}

void GameSelect::onProgress(double num) {
    // Progress reports before the end are ignored; the buttons are built once, when the value
    // reaches 1.
    if (num != 1) return;
    SpritePtr page;
    for (std::size_t e = 0; e < recmdData.size(); ++e) {
        const int m = static_cast<int>(e % 9);
        // Nine buttons fill a page, placed after the level pages. With 24 levels, entry 13 goes to
        // page 6 + 1 = 7, row 1, and column (24 + 13) % 3 = 1.
        if (m == 0) page = addPage(levelCount() / 4 + static_cast<int>(e / 9));
        const int row = m / 3;
        const int column = static_cast<int>((levelCount() + e) % 3);
        std::string icon;
        if (recmdData[e].is_object()) icon = recmdData[e].value("icon", std::string());
        auto texture = Game::assets().texture(AssetStore::bareName(icon));
        // An icon that did not load gets a plain square, so an entry is never skipped and appList
        // keeps the same order as recmdData.
        auto button = texture ? Button::create(Image::create(texture)) : Button::create(Quad::create(100, 100, 0xF4F6FA));
        const double bw = button->width(), bh = button->height();
        button->setX(-185.0 * 3 / 2 + column * bw * 1.7 + bw * 0.8);
        button->setY(-bh * 1.8 * 3 / 2 + bh * 1.8 * row);
        button->setName("app" + std::to_string(e)); // for the driver's taps
        page->addChild(button);
        appList.push_back(button);
    }
    _starSprite->setY(stageHeight() - 230);
    // The new pages have widened the row of stars, so it is centred again.
    _starSprite->setX(stageWidth() / 2 - _starSprite->width() / 2);
}

void GameSelect::setStar(int page, const TexturePtr& texture) {
    if (!_starSprite || !texture) return;
    // Indices are zero or negative while star names count upwards, so -2 finds "star2".
    if (auto star = _starSprite->getChild<Image>("star" + std::to_string(std::abs(page)))) star->setTexture(texture);
}

void GameSelect::updateIndex(std::optional<int> page) {
    // The old page's star is put out before the index changes, and the new one is lit at the end,
    // after clamping.
    setStar(_levelIndex, _star1);
    // Without a given page the nearest one is taken from the container's x. On a 900 wide stage, x
    // -400 gives -850 / 900, cut to 0, while x -500 gives -950 / 900, cut to -1: the page turns
    // past the halfway point.
    _levelIndex = page ? *page : static_cast<int>((_levelSprite->x() - stageWidth() / 2) / stageWidth());
    auto left = getChildByName("left"), right = getChildByName("right");
    auto show = [](const DisplayObjectPtr& o, bool v) {
        if (o) o->setVisible(v);
    };
    const int last = lastPage();
    // Beyond either end the index is clamped and the leftover glide is cancelled, so onFrame pulls
    // the container back to the end page.
    if (_levelIndex >= 0) {
        _levelIndex = 0;
        _gox = 0;
        show(left, false);
        show(right, true);
    } else if (_levelIndex <= last) {
        _levelIndex = last;
        _gox = 0;
        show(left, true);
        show(right, false);
    } else {
        show(left, true);
        show(right, true);
    }
    setStar(_levelIndex, _star2);
}

void GameSelect::updateDraw() {
    const double w = stageWidth(), h = stageHeight();
    for (const auto& page : _sprs) {
        // The bounds are relative to the container, so its own offset is added before comparing
        // with the stage.
        Rectangle b = page->getBounds(_levelSprite.get());
        b.x += _levelSprite->x();
        b.y += _levelSprite->y();
        page->setVisible(b.x < w && b.x + b.width > 0 && b.y < h && b.y + b.height > 0);
    }
}

void GameSelect::onFrame() {
    // While a finger is down, onTouch alone moves the container.
    if (_touch || !_levelSprite) return;
    if (_gox != 0) {
        _levelSprite->setX(_levelSprite->x() - _gox);
        // The glide loses a fifth each frame, and the cast to int makes it reach 0: 20, 16, 12, 9,
        // 7 and so on down.
        _gox = static_cast<int>(_gox + (0 - _gox) * 0.2);
        updateIndex();
    } else {
        // With the glide spent, the container covers 30 % of the remaining way each frame. Heading
        // for -900 from 0, it goes to -270, then -459.
        _levelSprite->setX(_levelSprite->x() + (_levelIndex * stageWidth() - _levelSprite->x()) * 0.3);
    }
    updateDraw();
}

void GameSelect::onTouch(TouchEvent& e) {
    if (e.getTouch(this, TouchPhase::Began)) _touch = true;
    if (const Touch* t = e.getTouch(this, TouchPhase::Moved); t && _touch) {
        _levelSprite->setX(_levelSprite->x() + (t->globalX - t->previousGlobalX));
        updateIndex();
        // Kept as previous minus current because onFrame subtracts it, so the glide goes on in the
        // drag's direction. It is set after updateIndex, which zeroes it at the end pages.
        _gox = static_cast<int>(t->previousGlobalX - t->globalX);
        // One step of more than 15 units marks the whole touch as a drag, which stops its release
        // from counting as a tap.
        if (std::abs(_gox) > 15) _isMove = true;
    }
    if (const Touch* t = e.getTouch(this, TouchPhase::Ended)) {
        // The object on a page that holds what was touched (an app button's skin, say).
        DisplayObjectPtr target = t->target;
        while (target && target->parent() && target->parent()->parent() != _levelSprite.get())
            target = target->parent()->self();
        // The climb also ends when it runs out of parents, as with a touch on an arrow, so the
        // result is checked again.
        const bool onPage = target && target->parent() && target->parent()->parent() == _levelSprite.get();
        if (!_isMove && onPage && isLevelPage(_levelIndex)) {
            const std::string cls = target->name();
            if (!Game::isUnlock(cls)) {
                Game::pushClass<GameLockTips>();
            } else {
                Game::playUISound("click");
                Game::startClass<GameReady>(cls);
            }
        } else if (!_isMove && onPage) {
            // The button's position in appList is also its entry's position in recmdData.
            auto it = std::find(appList.begin(), appList.end(), target);
            if (it != appList.end()) {
                const auto& entry = recmdData[static_cast<std::size_t>(it - appList.begin())];
                // A missing field becomes JSON null, which matches none of the values compared
                // below.
                auto field = [&](const char* name) { return entry.contains(name) ? entry[name] : nlohmann::json(); };
                // A string is taken as it is, since dump would wrap it in quotation marks.
                auto asText = [](const nlohmann::json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); };
                // Number and text forms are both accepted. State 1 opens the app; otherwise the
                // download starts unless flag is 3, which does nothing.
                if (field("state") == 1 || field("state") == "1") {
                    WugoSDKConfig::openApp(asText(field("projectKey")));
                } else if (!(field("flag") == 3 || field("flag") == "3")) {
                    WugoSDKConfig::download(asText(field("jumpUrl")));
                }
            }
        }
        // Released here so that onFrame can glide and settle again, and the next touch starts as a
        // possible tap.
        _touch = false;
        _isMove = false;
    }
}

void GameSelect::onTriggered(const std::string& button) {
    log(button);
    if (button == "left") {
        // Left adds 1 because pages count downwards: from -2 it goes to -1. updateIndex clamps the
        // result, and onFrame does the sliding.
        updateIndex(_levelIndex + 1);
    } else if (button == "right") {
        updateIndex(_levelIndex - 1);
    } else if (button == "back") {
        Game::startClass<GameStart>();
        if (WugoSDKConfig::getReview()) {
            backToHomeTimes += 1;
            // The default of 1 asks for an advertisement at each counted return; a setting of 2
            // does so at every second one.
            if (WugoSDKConfig::isMultipleOf("backToStartHz", "1", static_cast<int>(backToHomeTimes)))
                WugoSDKConfig::showAd();
        }
    }
}

} // namespace wugo
