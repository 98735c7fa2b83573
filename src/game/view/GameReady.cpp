/*
 * Takes a level tag, starts decoding that level's pictures early, and shows its card with texts
 * from the level data. onInit relies on levelTag having been set by onData; the tag is static, so
 * the button listener reads it without holding on to the screen. Back returns to level select and
 * other buttons start the level.
 */
#include "game/view/GameReady.h"

#include "engine/assets/SymbolRequirements.h"
#include "Log.h"
#include "engine/display/Image.h"
#include "engine/display/TextField.h"
#include "engine/render/ImagePrefetch.h"
#include "game/Game.h"
#include "game/Screens.h"

#include <algorithm>
#include <filesystem>

namespace wugo {

namespace {
// What this code looks up in the art.
const engine::SymbolRequirements kGameReadyNeeds("CommonMenu", {
    {.symbol = "spr_proload", .children = {"back", "levelName", "message", "zuozhe"}},
});
} // namespace

using namespace engine;

void GameReady::onData(const ScreenArgs& args) {
    // The cast needs an exact std::string: a const char* argument yields null and the earlier tag
    // stays.
    if (!args.empty()) {
        if (auto* tag = std::any_cast<std::string>(&args[0])) levelTag = *tag;
    }
    log("level calss", levelTag);
}

namespace {
// The level's pictures are decoded on a worker while the player reads the card, so the frames
// that load the level behind the curtain only upload them.
void prefetchPictures(const std::string& tag) {
    auto& assets = Game::assets();
    if (assets.library(tag)) return; // still loaded from the last round
    const std::string folder = assets.root() + "/" + tag;
    std::vector<std::string> files = {folder + "/" + tag + ".png"};
    std::vector<std::string> big;
    std::error_code ec;
    // With the error code, a folder that cannot be opened gives an empty loop instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder + "/big_images", ec)) {
        if (entry.path().extension() == ".png") big.push_back(entry.path().string());
    }
    // Directory order is unspecified, so sorting makes the request order repeatable, with the main
    // sheet still first.
    std::sort(big.begin(), big.end());
    files.insert(files.end(), big.begin(), big.end());
    ImagePrefetch::request(std::move(files));
}
} // namespace

void GameReady::onInit() {
    // Requested before the card is built, so it runs even when the card's art is missing.
    prefetchPictures(levelTag);
    auto card = Game::create<Sprite>("spr_proload");
    if (!card) return;
    addChild(card);
    centrePivot(*card);
    align(*card);
    if (auto back = card->getChildByName("back")) back->setX(10 + back->width() + (card->x() - stageWidth() / 2));
    const int index = Game::getLevelIndex(levelTag);
    auto text = [&](const char* name, const std::string& value) {
        if (auto field = card->getChild<TextField>(name)) field->setText(value);
    };
    // Indices count from 0 and the card from 1, so index 4 is shown as 5.
    text("levelName", std::to_string(index + 1) + "、" + Game::getLevelName(levelTag).value_or(std::string()));
    card->addEventListener(EventType::Triggered, [](Event& e) {
        if (e.data() == "back") {
            Game::startClass(screenNamed("GameSelect"));
        } else {
            Game::startGame(levelTag);
        }
    });
    text("message", Game::getLevelData(levelTag, "message").value_or(std::string()));
    std::string author = Game::getLevelData(levelTag, "tips").value_or(std::string());
    // Only the first of each bracket is replaced: "[A] [B]" becomes "<A> [B]".
    if (auto at = author.find('['); at != std::string::npos) author.replace(at, 1, "<");
    if (auto at = author.find(']'); at != std::string::npos) author.replace(at, 1, ">");
    text("zuozhe", author);
    if (auto texture = Game::assets().texture(std::to_string(index + 1))) {
        auto icon = Image::create(texture);
        icon->setX(318 * 0.7);
        icon->setY(310 * 0.7);
        icon->setScale(0.7);
        icon->setName("icon");
        card->addChild(icon);
    }
}

} // namespace wugo
