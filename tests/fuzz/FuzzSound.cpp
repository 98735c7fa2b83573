// libFuzzer target: a sound file as the headless audio backend reads it (OGG pages or WAV).
#include "engine/audio/AudioSystem.h"
#include "engine/audio/Sound.h"
#include "engine/core/EngineLog.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::setLogSink([](const std::string&) {});
    static const bool started = engine::AudioSystem::start(true) || true;
    (void)started;
    // The loader reads files; each run writes the input to one scratch file.
    static const std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                                    "/wugo-fuzz-" + std::to_string(::getpid());
    for (const char* ext : {".ogg", ".wav"}) {
        std::ofstream(path + ext, std::ios::binary)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (auto sound = engine::Sound::fromFile(path + ext)) sound->length();
        std::remove((path + ext).c_str());
    }
    return 0;
}
