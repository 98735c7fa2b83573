// viewer: shows symbols of a built library, in a window or headless, so art can be looked at
// without a level. A clip is shown as one copy per label, stopped on the label's first frame
// (a contact sheet); any other symbol as it is.
//
//   viewer --assets build/assets --library GameSceneHorse --symbols spr_game
//   viewer --assets build/test-assets --library KitSheet --symbols mc_lele_face,mc_lele --screen 1600x900
#include "engine/app/Launcher.h"
#include "engine/assets/AssetStore.h"
#include "engine/assets/SymbolLibrary.h"
#include "engine/display/MovieClip.h"
#include "engine/display/TextField.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

using namespace engine;

namespace {

// The store outlives what it made: clips build their frames through their library.
std::shared_ptr<AssetStore> gStore;

std::vector<std::string> split(const std::string& list) {
    std::vector<std::string> out;
    std::stringstream in(list);
    for (std::string item; std::getline(in, item, ',');) {
        if (!item.empty()) out.push_back(item);
    }
    return out;
}

SymbolLibraryPtr loadLibrary(const std::string& root, const std::string& name) {
    gStore = std::make_shared<AssetStore>(root);
    std::vector<std::string> files = {name + "/" + name + ".xml", name + "/" + name + ".png",
                                      name + "/" + name + ".bytes"};
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(root + "/" + name + "/big_images", ec)) {
        files.push_back(name + "/big_images/" + entry.path().filename().string());
    }
    std::sort(files.begin() + 3, files.end());
    gStore->enqueueLibrary(name, files, 60);
    gStore->loadQueue(nullptr);
    while (gStore->isLoading())
        gStore->advance();
    return gStore->library(name);
}

DisplayObjectPtr caption(const std::string& text, double width) {
    TextFormat f;
    f.size = 14;
    f.color = 0x4A302A;
    auto t = TextField::create(width, 20, text, f);
    return t;
}

// One row: a clip once per label, anything else once. Returns the row's height.
double addRow(Sprite& sheet, SymbolLibrary& lib, const std::string& symbol, double top, double width) {
    std::vector<DisplayObjectPtr> items;
    std::vector<std::string> names;
    if (symbol.rfind("mc_", 0) == 0) {
        auto probe = lib.createMovieClip(symbol);
        if (!probe) return 0;
        for (const auto& label : probe->labels()) {
            auto clip = lib.createMovieClip(symbol);
            clip->gotoAndStop(label.name);
            clip->setName(label.name);
            items.push_back(clip);
            names.push_back(label.name);
        }
        if (items.empty()) {
            items.push_back(probe);
            names.push_back(symbol);
        }
    } else if (auto o = lib.create(symbol)) {
        items.push_back(o);
        names.push_back(symbol);
    }
    double rowHeight = 0;
    for (auto& o : items)
        rowHeight = std::max(rowHeight, o->getBounds(o.get()).height);
    double cell = width / std::max<std::size_t>(1, items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        auto& o = items[i];
        Rectangle b = o->getBounds(o.get());
        // Centred in its cell, bottoms aligned on the row's ground line.
        o->setPosition(cell * (i + 0.5) - (b.x + b.width / 2), top + rowHeight - (b.y + b.height));
        sheet.addChild(o);
        auto label = caption(names[i], cell);
        label->setPosition(cell * i, top + rowHeight + 4);
        sheet.addChild(label);
    }
    return rowHeight + 30;
}

void build(Application& app) {
    const AppOptions& o = app.options();
    Stage& stage = app.stage();
    stage.setColor(0xEAF6FF);
    std::string name = o.get("library");
    auto lib = loadLibrary(o.get("assets", "assets"), name);
    if (!lib) {
        stage.addChild(caption("no library " + name, stage.stageWidth()));
        return;
    }
    auto sheet = Sprite::create();
    sheet->setName("sheet");
    double top = 10;
    for (const auto& symbol : split(o.get("symbols"))) {
        top += addRow(*sheet, *lib, symbol, top, stage.stageWidth());
    }
    // Fit the whole sheet on the canvas.
    double scale = std::min(1.0, (stage.stageHeight() - 10) / std::max(1.0, top));
    sheet->setScale(scale);
    sheet->setX((stage.stageWidth() - stage.stageWidth() * scale) / 2);
    stage.addChild(sheet);
}

} // namespace

int main(int argc, char** argv) {
    LaunchHooks hooks;
    hooks.start = build;
    int status = launch(argc, argv, hooks);
    gStore.reset();
    return status;
}
