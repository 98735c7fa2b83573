/*
 * Runs the program inside a browser page and lets the two talk. The driver writes to a stream
 * whose buffer cuts the output into lines for the page, and the page sends its questions to an
 * exported function that runs them on that same driver. The two sides share the globals here, so a
 * question that comes before start-up finds no driver and gets a reason back. The returned string
 * carries failures only; the driver writes its answers elsewhere.
 */
#include "engine/app/WebPage.h"

#ifdef __EMSCRIPTEN__

#include "engine/store/KeyValueStore.h"

#include <emscripten.h>
#include <memory>
#include <ostream>
#include <set>
#include <streambuf>
#include <string>

// The page's side (tools/web/page/storage.js).
EM_JS(void, wugo_page_line, (const char* line), { Module.wugoLine(UTF8ToString(line)); });
EM_JS(void, wugo_page_sync_out, (), { Module.wugoSyncOut(); });

namespace engine {

namespace {

// Hands each finished line to the page.
class PageLines : public std::streambuf {
protected:
    int overflow(int c) override {
        if (c == traits_type::eof()) return 0;
        if (c == '\n') {
            wugo_page_line(_line.c_str());
            _line.clear();
        } else {
            // Text without a newline waits here, even through a flush, until its newline comes.
            _line += static_cast<char>(c);
        }
        return c;
    }

private:
    std::string _line;
};

PageLines gLines;
std::ostream gOut(&gLines);
std::unique_ptr<HeadlessDriver> gDriver;
std::string gAnswer;

} // namespace

void runInBrowser(const HeadlessDriver::AppFactory& make, const LaunchHooks& hooks) {
    KeyValueStore::setSavedHook([](const std::filesystem::path&) { wugo_page_sync_out(); });
    gDriver = std::make_unique<HeadlessDriver>(make, gOut);
    if (hooks.driver) hooks.driver(*gDriver);
    gDriver->app().run();
    __builtin_unreachable();
}

} // namespace engine

// The page's questions: a read-only command of the driver. Returns "" or why it failed.
extern "C" EMSCRIPTEN_KEEPALIVE const char* wugo_query(const char* line) {
    using engine::gDriver;
    static const std::set<std::string> allowed = {"state", "tree", "point"};
    const std::string text = line ? line : "";
    // Without a space, find() gives npos and the whole text is the name; "tree Menu" gives "tree".
    const std::string name = text.substr(0, text.find(' '));
    engine::gAnswer.clear();
    if (!gDriver) {
        engine::gAnswer = "the game has not started";
    } else if (!allowed.count(name)) {
        engine::gAnswer = "not a question the page may ask: " + name;
    } else {
        try {
            gDriver->execute(text);
        } catch (const std::exception& e) {
            engine::gAnswer = e.what();
        }
    }
    // The pointer is into gAnswer, so the caller must copy the text before the next query changes
    // it.
    return engine::gAnswer.c_str();
}

#endif
