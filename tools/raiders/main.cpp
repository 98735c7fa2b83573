// raiders: draws one level's walkthrough page by playing its solution script in the game.
//   raiders --game <wugo> --assets <package> --catalogue <level.xml> --template <page.html>
//           --script assets/raiders/<LevelTag>.play --work <folder> --out <package>/raiders
// plays the script headless on a 360 × 640 screen in <folder>, then writes <out>/<n>.html and its
// pictures <out>/<n>/*.png. When the script no longer wins, it names the level, the step and
// the command, writes nothing and removes the level's old page. Exit status 0 on success, 1 on
// a fault of the script, the template or the run, 2 for a bad command line.

#include "tools/raiders/DriverScript.h"
#include "tools/raiders/GameRun.h"
#include "tools/raiders/PageTemplate.h"
#include "tools/raiders/SolutionScript.h"

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace fs = std::filesystem;
using raiders::PageError;

namespace {

constexpr const char* kUsage = "usage: raiders --game <program> --assets <package> --catalogue <level.xml>"
                               " --template <page.html> --script <LevelTag>.play --work <folder> --out <folder>";
// Pictures of the walkthrough: small enough for a phone's page, and for the package.
constexpr const char* kScreen = "360x640";
// Limits the HTML and the pictures of one level together: 1536 KB, or 1572864 bytes.
constexpr std::uintmax_t kMaxPageBytes = 1536 * 1024;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw PageError("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, const std::string& text) {
    // Written whole under a temporary name first: a page is there complete or not at all.
    const fs::path partial = path.string() + ".partial";
    {
        // The inner block closes the file before it is renamed.
        std::ofstream out(partial, std::ios::binary);
        out << text;
        // Flushing here brings out a write error while the old page is still untouched.
        if (!out.flush()) throw PageError("cannot write " + partial.string());
    }
    fs::rename(partial, path);
}

// The level's number is its position among the catalogue's rows, counted from 1. It names the page
// and the picture folder, so a row inserted earlier in the catalogue renumbers the pages after it.
raiders::Level findLevel(const fs::path& catalogue, const std::string& tag) {
    pugi::xml_document doc;
    if (!doc.load_file(catalogue.c_str())) throw PageError("cannot read the catalogue " + catalogue.string());
    int index = 0;
    for (auto row : doc.child("levels").children("level")) {
        ++index;
        if (row.attribute("class").as_string() == tag)
            return {index, tag, row.attribute("name").as_string(), row.attribute("message").as_string()};
    }
    throw PageError("the catalogue has no level " + tag + " (the script is named after its level's class)");
}

// The lines the game printed, each a JSON object; anything else is skipped.
std::vector<nlohmann::json> readEvents(const fs::path& path) {
    std::vector<nlohmann::json> events;
    std::istringstream in(readFile(path));
    for (std::string line; std::getline(in, line);) {
        // With exceptions turned off, a line that is not JSON gives a discarded value, which is
        // not an object and so is passed over.
        auto event = nlohmann::json::parse(line, nullptr, false);
        if (event.is_object()) events.push_back(std::move(event));
    }
    return events;
}

// Gives an empty string when the field is missing or not a string. The contains() test has to come
// first, as [] on a const object must not be used with a missing key.
std::string field(const nlohmann::json& event, const char* name) {
    return event.contains(name) && event[name].is_string() ? event[name].get<std::string>() : std::string();
}

// The command line's paths; main() makes sure that none is empty before build() runs.
struct Options {
    fs::path game, assets, catalogue, pageTemplate, script, work, out;
};

// Reads all sources first, so a fault in the script's text, the catalogue or a missing template
// throws before the game starts and before the old page is touched. Then it plays the script, and
// from the result either removes the old page and throws, or writes the new one.
int build(const Options& o) {
    // The file name without its extension, "Foo" for "raiders/Foo.play", is both the class looked
    // up in the catalogue and the scene the driver script waits for.
    const std::string tag = o.script.stem().string();
    const auto script = raiders::SolutionScript::parse(readFile(o.script));
    const raiders::Level level = findLevel(o.catalogue, tag);
    const raiders::PageTemplate page(readFile(o.pageTemplate));
    const fs::path pageFile = o.out / (std::to_string(level.number) + ".html");
    const fs::path pictureDir = o.out / std::to_string(level.number);

    const raiders::DriverScript driver(script, tag);
    const auto started = std::chrono::steady_clock::now();
    // Pictures of an earlier run must go: they would be counted below as written by this one and
    // put a failure in too late a section.
    fs::remove_all(o.work);
    fs::create_directories(o.work / "data");
    writeFile(o.work / "run.play", driver.text());
    // The game runs inside the work folder, so the paths given to it are made absolute, while
    // "run.play" is meant relative to that folder.
    const int status = raiders::runProgram(
        fs::absolute(o.game).string(),
        {"--headless", "--screen", kScreen, "--assets", fs::absolute(o.assets).string(), "--data",
         fs::absolute(o.work / "data").string(), "--script", "run.play"},
        fs::absolute(o.work).string());
    const auto events = readEvents(o.work / "out.jsonl");

    if (status != 0) {
        // No stale page stays behind a script that no longer wins.
        fs::remove(pageFile);
        // The pictures go with the page that shows them.
        fs::remove_all(pictureDir);
        std::size_t written = 0;
        // Pictures are taken in section order, so the first missing one marks where the run
        // stopped. With 0.png and 1.png there and 2.png missing, written is 2 and the failure is
        // placed in step 2.
        while (written < driver.pictures().size() && fs::exists(o.work / driver.pictures()[written]))
            ++written;
        // Stands unless the game printed an error event. An empty cmd makes describeFailure name
        // just the section and this reason.
        std::string cmd, why = "the game stopped with status " + std::to_string(status) + " without an error line (" +
                              (o.work / "err.txt").string() + ")";
        // With several error events the last one counts.
        for (const auto& e : events) {
            if (field(e, "ev") == "error") {
                cmd = field(e, "cmd");
                why = field(e, "why");
            }
        }
        // The work folder is left in place, so the files named here can be looked at until the
        // next run clears it.
        throw PageError(driver.describeFailure(script, level, written, cmd, why) + "\n  (played: " +
                        (o.work / "run.play").string() + ", its output: " + (o.work / "out.jsonl").string() + ")");
    }

    std::string result;
    // The driver script ends with a "state" command, so the last such event carries the caption of
    // the result panel; earlier ones are overwritten.
    for (const auto& e : events) {
        if (field(e, "ev") == "state") result = field(e, "caption");
    }
    // Emptied first because copy_file fails on a file that exists, and because a script with fewer
    // steps would leave old pictures behind.
    fs::remove_all(pictureDir);
    fs::create_directories(pictureDir);
    std::uintmax_t bytes = 0;
    for (const auto& picture : driver.pictures()) {
        fs::copy_file(o.work / picture, pictureDir / picture);
        bytes += fs::file_size(pictureDir / picture);
    }
    // Links are relative to the page, which lies beside its picture folder: level 7 shows
    // "7/1.png" from 7.html.
    const std::string folder = std::to_string(level.number) + "/";
    raiders::PageTemplate::Lists lists;
    for (std::size_t i = 0; i < script.steps.size(); ++i) {
        // Picture 0 belongs to the opening, so the step at index i has picture i + 1.
        lists["steps"].push_back({{"step", std::to_string(i + 1)},
                                  {"caption", script.steps[i].caption},
                                  {"picture", folder + driver.pictures()[i + 1]}});
    }
    // SolutionScript::parse guarantees at least one step and one pitfall, so both lists exist when
    // the template asks for them.
    for (const auto& pitfall : script.pitfalls)
        lists["pitfalls"].push_back({{"text", pitfall}});
    const std::string html = page.fill({{"number", std::to_string(level.number)},
                                        {"title", level.name},
                                        {"premise", level.message},
                                        {"opening", folder + driver.pictures().front()},
                                        {"win", script.win.caption},
                                        {"winPicture", folder + driver.pictures().back()},
                                        {"result", result}},
                                       lists);
    // Written after the pictures are copied, so a new page does not appear before the files it
    // links to.
    writeFile(pageFile, html);
    bytes += html.size();
    // The size is known only now, with everything written, so going over the limit takes the page
    // and its pictures away again.
    if (bytes > kMaxPageBytes) {
        fs::remove(pageFile);
        fs::remove_all(pictureDir);
        throw PageError("level " + std::to_string(level.number) + " " + level.name + ": the page and its pictures take " +
                        std::to_string(bytes / 1024) + " KB, more than " + std::to_string(kMaxPageBytes / 1024) +
                        " KB: take fewer steps");
    }
    // Covers the run of the game and the writing of the page, but not the reading of the sources.
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    std::printf("raiders: level %d %s: steps %zu, pictures %zu, %ju KB, played and drawn in %.2f s\n", level.number,
                level.name.c_str(), script.steps.size(), driver.pictures().size(), bytes / 1024, took.count());
    return 0;
}

} // namespace

// Reads the options, checks that they are complete and hands over to build(); whatever build()
// throws becomes one message and exit status 1.
int main(int argc, char** argv) {
    Options o;
    // Links each option to the field it fills; the same table drives the parsing and the check for
    // missing options.
    const std::map<std::string, fs::path*> paths = {
        {"--game", &o.game},          {"--assets", &o.assets}, {"--catalogue", &o.catalogue},
        {"--template", &o.pageTemplate}, {"--script", &o.script}, {"--work", &o.work},
        {"--out", &o.out}};
    // Options come in pairs of name and value. An unknown name and a name without a value end the
    // same way, and a repeated option keeps its last value.
    for (int i = 1; i < argc; i += 2) {
        const auto it = paths.find(argv[i]);
        if (it == paths.end() || i + 1 >= argc) {
            std::fprintf(stderr, "raiders: %s?\n%s\n", argv[i], kUsage);
            return 2;
        }
        *it->second = argv[i + 1];
    }
    // Every option is required. The map is sorted by name, so the first missing one in
    // alphabetical order is reported.
    for (const auto& [name, path] : paths) {
        if (path->empty()) {
            std::fprintf(stderr, "raiders: %s is missing\n%s\n", name.c_str(), kUsage);
            return 2;
        }
    }
    try {
        // Inside the try, so that an output folder that cannot be made is reported like any other
        // fault.
        fs::create_directories(o.out);
        return build(o);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "raiders: %s: %s\n", o.script.filename().c_str(), e.what());
        return 1;
    }
}
