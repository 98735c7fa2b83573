/*
 * Sells and shows the three hints of the current level. The number of hints bought is kept per
 * level, and updateBtn derives the whole panel from that number and curSelect, so it has to run
 * after either changes. A press comes in through onTriggered, which changes the selection or buys
 * inside a transaction and then redraws. The level is paused while the panel is on stage and
 * resumed when it leaves.
 */
#include "game/view/GameTipsLayer.h"

#include "engine/assets/SymbolRequirements.h"
#include "engine/display/TextField.h"
#include "game/Game.h"
#include "game/LevelRef.h"
#include "game/utils/WugoSDKConfig.h"

#include <map>

namespace wugo {

namespace {
// What this code looks up in the art.
const engine::SymbolRequirements kGameTipsLayerNeeds("CommonShop", {
    {.symbol = "spr_tipsLayer", .children = {"tips1", "tips2", "tips3", "tips_select1", "tips_select2", "tips_select3", "tipsWord1", "tipsWord2", "tipsWord3", "lock2", "lock3", "tipsWord", "buyTxt", "buy", "share", "close"}},
});
} // namespace

using namespace engine;

namespace {
// Yields -1 both when no level is running and when getLevelIndex itself gives -1; callers take any
// negative index to mean there is no stored slot.
int currentIndex() {
    auto level = Game::currentLevel();
    return level ? Game::getLevelIndex(level->levelTag()) : -1;
}

// Hints bought in a level outside the catalogue (the development level), which has no slot in
// the stored array: they count for this run, so coins are never spent for nothing.
std::map<std::string, int>& unsavedCounts() {
    // Keyed by level tag. operator[] creates a missing entry as 0, so a first look reads as no
    // hints bought.
    static std::map<std::string, int> counts;
    return counts;
}
} // namespace

// The count doubles as the highest open hint, because hints open in order: 2 means hints 1 and 2
// are open and 3 is not.
int GameTipsLayer::unlockedCount() {
    const int index = currentIndex();
    if (index < 0) {
        auto level = Game::currentLevel();
        return level ? unsavedCounts()[level->levelTag()] : 0;
    }
    auto state = Game::read("tipsUnlockState");
    if (index < 0 || !state || !state->isIntArray()) return 0;
    const auto& counts = state->intArray();
    // The stored array grows only when something is bought, so an index past its end is simply a
    // level without bought hints.
    return static_cast<std::size_t>(index) < counts.size() ? static_cast<int>(counts[static_cast<std::size_t>(index)]) : 0;
}

void GameTipsLayer::onInit() {
    openPanel("spr_tipsLayer");
    if (_main) {
        // These texts, selection marks and locks take no touches themselves; the buttons are
        // handled by name in onTriggered.
        for (const char* name : {"tipsWord1", "tipsWord2", "tipsWord3", "tips_select1", "tips_select2",
                                 "tips_select3", "lock2", "lock3", "buyTxt"}) {
            if (auto o = _main->getChildByName(name)) o->setTouchable(false);
        }
        if (auto buy = _main->getChild<TextField>("buyTxt")) buy->setText("花5金币");
    }
    // Paired with the resume in onRemovedFromStage.
    if (auto level = Game::currentLevel()) level->pause();
    updateBtn();
    listenToButtons();
}

void GameTipsLayer::updateBtn() {
    if (!_main) return;
    const int n = unlockedCount();
    // Art lacking one of these children is tolerated: show and text skip a name they cannot find,
    // and text also skips a child that is no text field.
    auto child = [&](const std::string& name) { return _main->getChildByName(name); };
    auto show = [&](const std::string& name, bool visible) {
        if (auto o = child(name)) o->setVisible(visible);
    };
    auto text = [&](const std::string& name, const std::string& value) {
        if (auto field = std::dynamic_pointer_cast<TextField>(child(name))) field->setText(value);
    };
    for (int k = 1; k <= 3; ++k) {
        show("tips_select" + std::to_string(k), k == curSelect);
        show("tips" + std::to_string(k), k != curSelect);
        // Locks are only ever hidden, for open hints and for the next one on sale. With n = 1,
        // lock2 goes because 2 >= 2, while lock3 stays because 2 < 3.
        if (k >= 2 && n + 1 >= k) show("lock" + std::to_string(k), false);
    }
    // Three cases follow: open, too early, for sale. With n = 1, hint 1 shows its text, hint 2 is
    // offered for 20 coins, and hint 3 (3 > 2) asks for hint 2 first.
    if (n >= curSelect) {
        show("buyTxt", false);
        show("buy", false);
        show("share", false);
        if (auto level = Game::currentLevel()) {
            level->tips = "tips" + std::to_string(curSelect);
            text("tipsWord", level->tipsString());
        }
    } else if (curSelect > 1 && curSelect > n + 1) {
        text("tipsWord", "请先解锁提示" + std::to_string(curSelect - 1));
        show("buyTxt", false);
        show("buy", false);
        show("share", false);
    } else {
        text("tipsWord", " ");
        // Needs curSelect within 1 to 3, as the price table is indexed from 0: hint 3 reads
        // consumeGold[2], 50 coins.
        text("buyTxt", "花" + std::to_string(consumeGold[curSelect - 1]) + "金币");
        show("buyTxt", true);
        show("buy", true);
        show("share", WugoSDKConfig::getOnlineString("open_share", "false") == "true");
    }
}

void GameTipsLayer::onTriggered(const std::string& button) {
    if (button == "close") {
        closePanel();
    } else if (button == "tips1" || button == "tips2" || button == "tips3") {
        // The last character is the hint's number, so "tips2" gives '2' - '0' = 2.
        curSelect = button.back() - '0';
        updateBtn();
    } else if (button == "buy") {
        // The coins and the hint they buy are saved together.
        Game::transaction([this] { buy(); });
    } else if (button == "share") {
        WugoSDKConfig::share("help");
    }
}

// Adds one to the count whatever hint is selected; it is updateBtn, by hiding the buy button for
// open and too early hints, that makes the selected hint the next one.
void GameTipsLayer::buy() {
    // Too few coins end the purchase before any count is changed.
    if (!Game::consumeGold(consumeGold[curSelect - 1])) {
        Game::showMessage("金币已不足");
        return;
    }
    const int index = currentIndex();
    auto state = Game::read("tipsUnlockState");
    std::vector<std::int64_t> counts = state && state->isIntArray() ? state->intArray() : std::vector<std::int64_t>{};
    if (index >= 0) {
        // Levels skipped over get 0: buying at index 4 with two stored entries grows the array to
        // five, and slots 2 and 3 read as nothing bought.
        if (counts.size() <= static_cast<std::size_t>(index)) counts.resize(static_cast<std::size_t>(index) + 1, 0);
        // unlockedCount still reads the saved array here, so this is the old count plus one; the
        // save comes after.
        counts[static_cast<std::size_t>(index)] = unlockedCount() + 1;
        Game::save("tipsUnlockState", counts);
    } else if (auto level = Game::currentLevel()) {
        unsavedCounts()[level->levelTag()] += 1;
    }
    updateBtn();
}

// Resuming here rather than in the close branch covers every way the panel can leave the stage.
void GameTipsLayer::onRemovedFromStage() {
    if (auto level = Game::currentLevel()) level->resume();
    GamePanel::onRemovedFromStage();
}

} // namespace wugo
