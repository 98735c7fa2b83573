#pragma once

#include "tools/raiders/SolutionScript.h"

#include <gtest/gtest.h>
#include <string>

namespace raiders {

// Fails unless `run` throws a PageError whose message holds `message`; `input` names the case.
template <class Run> void expectPageError(Run&& run, const std::string& message, const std::string& input) {
    try {
        run();
        ADD_FAILURE() << "accepted: " << input;
    } catch (const PageError& e) {
        EXPECT_NE(std::string(e.what()).find(message), std::string::npos)
            << input << "\nsaid: " << e.what() << "\nnot: " << message;
    }
}

} // namespace raiders
