// wugo: the game's program, in a window or headless (see the README for the driver).
#include "Program.h"

int main(int argc, char** argv) {
    wugo::Program program;
    return engine::launch(argc, argv, program.hooks());
}
