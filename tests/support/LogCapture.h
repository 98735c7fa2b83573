#pragma once

#include "engine/core/EngineLog.h"

#include <string>
#include <vector>

// Collects what the engine logs while it lives, so a test can check that a problem was reported.
struct LogCapture {
    std::vector<std::string> lines;

    LogCapture() {
        engine::setLogSink([this](const std::string& line) { lines.push_back(line); });
    }
    ~LogCapture() { engine::setLogSink(nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // How many lines contain the text.
    int count(const std::string& text) const {
        int n = 0;
        for (const auto& line : lines)
            n += line.find(text) != std::string::npos;
        return n;
    }
    bool mentions(const std::string& text) const { return count(text) > 0; }
};
