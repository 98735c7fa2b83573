#pragma once

#include "engine/app/Application.h"

#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {

// Runs the program from a script of commands, one per line, and reports what happens as one
// JSON object per line. The engine's commands move time, touch, press keys and look at the
// display tree; the game adds its own commands, conditions and state fields. A failed command
// prints {"ev":"error","cmd","why"} and ends the run with status 1; otherwise the run ends with
// {"ev":"end","frames"} and status 0.
class HeadlessDriver {
public:
    using Json = nlohmann::ordered_json;

    // A command's words after its name, and the rest of the line after the name as typed.
    struct Args {
        std::vector<std::string> words;
        std::string rest;
        std::size_t size() const { return words.size(); }
        const std::string& operator[](std::size_t i) const;
        int integer(std::size_t i) const;
        double number(std::size_t i) const;
        // The i-th word when there is one, else the fallback.
        double numberOr(std::size_t i, double fallback) const { return i < size() ? number(i) : fallback; }
    };
    // Thrown by a command to fail it; `why` becomes the error line's reason.
    struct Failure : std::runtime_error {
        using std::runtime_error::runtime_error;
    };
    using Command = std::function<void(const Args&)>;
    // A condition of `until`: "key=value" calls the condition named key with value; a bare
    // word calls it with an empty value.
    using Condition = std::function<bool(const std::string& value)>;
    using AppFactory = std::function<std::unique_ptr<Application>()>;

    // `factory` makes the application, at start and again on every restart.
    HeadlessDriver(AppFactory factory, std::ostream& out);
    ~HeadlessDriver();

    // The driver of this run, for game code that reports events: headless, or the one that
    // answers a browser page's questions (engine/app/WebPage.h); null in a desktop window.
    static HeadlessDriver* active();

    void addCommand(const std::string& name, Command command);
    void addCondition(const std::string& name, Condition condition);
    // Fields of `state`; `expect FIELD VALUE` compares one of them.
    void setStateProvider(std::function<Json()> provider) { _state = std::move(provider); }

    // Writes one event line, flushed.
    void emit(const Json& event);
    // Runs a whole script; returns the exit status.
    int run(std::istream& script);
    // Runs one line (empty lines and lines starting with # do nothing); throws Failure.
    void execute(const std::string& line);

    Application& app() { return *_app; }
    // Added to the x of every coordinate a command is given (`tapat`, `swipe`, `touch`); 0 unless
    // the program moves the origin (to the left edge of a centred column, say).
    void setXOrigin(double x) { _xOrigin = x; }
    // Ends the application as a player closing it would, and makes a new one.
    void restartApplication();
    void runFrames(int n);
    std::uint64_t totalFrames() const { return _frames; }
    bool quitting() const { return _quit; }

    // The topmost object named `path` ("A/B": a B somewhere under an A), searched in reverse
    // drawing order; only visible ones unless `includeHidden`. Null when there is none.
    DisplayObject* find(const std::string& path, bool includeHidden = false);
    // The centre of an object's bounds on the stage; throws Failure when it is missing.
    Point pointOf(const std::string& path);
    // The same point, where a finger can take hold of the object: throws Failure when a touch
    // there reaches something else (what covers it is named).
    Point reachablePointOf(const std::string& path);
    // Throws Failure unless a touch on every point where the object shows on screen (not covered
    // by anything drawn over it) reaches it.
    void checkReach(const std::string& path);
    // The display tree as JSON (see `tree`).
    static Json describeTree(const DisplayObject& object);
    // The state fields as the provider gives them.
    Json state() const;

private:
    void registerEngineCommands();
    bool evaluate(const std::string& condition);
    // Touch down for one frame, up for one frame, at one point.
    void tapAt(const Point& p);
    void stroke(const Point& from, const Point& to, int steps);

    AppFactory _factory;
    std::ostream& _out;
    std::unique_ptr<Application> _app;
    std::map<std::string, Command> _commands;
    std::map<std::string, Condition> _conditions;
    std::function<Json()> _state;
    std::uint64_t _frames = 0;
    double _xOrigin = 0;
    bool _quit = false;
};

} // namespace engine
