// Sounds, channels and the mixer: on the headless backend, whose logical clock makes every end
// event land on a known frame, and on SDL_mixer with SDL's dummy device when that opens.
#include "engine/anim/Scheduler.h"
#include "engine/audio/AudioEvents.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/Sound.h"
#include "engine/audio/SoundChannel.h"
#include "engine/core/EngineLog.h"
#include "support/LogCapture.h"

#include <SDL.h>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace engine;

namespace {

// One step of the logical clock. Tests count time in these steps, so 0.5 s of sound is 30 frames.
constexpr double kLogicalFrame = 1.0 / 60.0;
// Two samples of slack, because a length converted to the mixer's rate can be off by a rounding
// step.
constexpr double kSampleTolerance = 2.0 / AudioSystem::SampleRate;

// The defaults describe mono, 16-bit, 44100 Hz audio, which is what an empty `{}` argument asks
// for.
struct WavFormat {
    int rate = 44100;
    int channels = 1;
    int bits = 16;
};

// Appends the low `bytes` bytes of the value, least significant first, as WAV fields require:
// put(out, 300, 2) appends 0x2C and then 0x01. At most 4 bytes make sense, since shifting a 32-bit
// value further is undefined.
void put(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// A PCM WAV file of a quiet 440 Hz tone.
std::string wavBytes(std::int64_t frames, const WavFormat& f) {
    const int sampleBytes = f.bits / 8;
    // A frame holds one sample per channel, so 4410 stereo 16-bit frames need 4410 × 2 × 2 = 17640
    // bytes.
    const auto dataSize = static_cast<std::uint32_t>(frames * f.channels * sampleBytes);
    std::string out = "RIFF";
    // The RIFF size leaves out its own first 8 bytes: of the 44-byte header 36 remain, plus the
    // samples.
    put(out, 36 + dataSize, 4);
    out += "WAVEfmt ";
    // Length of the format fields that follow: 2 + 2 + 4 + 4 + 2 + 2 bytes.
    put(out, 16, 4);
    put(out, 1, 2); // PCM
    put(out, static_cast<std::uint32_t>(f.channels), 2);
    put(out, static_cast<std::uint32_t>(f.rate), 4);
    // Bytes per second, followed by bytes per frame. Both derive from the format, so the header
    // agrees with itself for each rate, width and channel count.
    put(out, static_cast<std::uint32_t>(f.rate * f.channels * sampleBytes), 4);
    put(out, static_cast<std::uint32_t>(f.channels * sampleBytes), 2);
    put(out, static_cast<std::uint32_t>(f.bits), 2);
    out += "data";
    put(out, dataSize, 4);
    for (std::int64_t i = 0; i < frames; ++i) {
        const double v = 0.25 * std::sin(2 * M_PI * 440.0 * static_cast<double>(i) / f.rate);
        for (int c = 0; c < f.channels; ++c) {
            if (f.bits == 8) {
                // 8-bit WAV samples are unsigned with silence at 128, so this tone swings between
                // about 96 and 160.
                put(out, static_cast<std::uint32_t>(128 + std::lround(v * 127)), 1);
            } else {
                // 16-bit samples are signed. Going through int16_t keeps a negative value's two's
                // complement pattern, of which put() writes the low two bytes.
                put(out, static_cast<std::uint32_t>(static_cast<std::int16_t>(std::lround(v * 32767))), 2);
            }
        }
    }
    return out;
}

// Counts the end events of one channel.
struct EndCounter {
    int count = 0;
    // The listener captures `this`, so a counter has to stay where it was built for as long as its
    // channel can still raise the event. Create it before running frames, or an early end goes
    // uncounted.
    explicit EndCounter(SoundChannel& channel) {
        channel.addEventListener(EventType::SoundComplete, [this](Event&) { ++count; });
    }
};

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep test processes that run side by side out of each
        // other's files.
        _dir = std::filesystem::temp_directory_path() /
               ("wugo_audio_" + std::to_string(getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(_dir);
        // Passing true selects the headless backend, where time moves only through update().
        AudioSystem::start(true);
    }
    void TearDown() override {
        // The audio system is shared by all tests in the process. An observer may capture a test's
        // locals, and the master volume outlives stop(), so both are put back by hand before the
        // next test.
        AudioSystem::setPlayObserver({});
        AudioSystem::setMasterVolume(1.0);
        AudioSystem::stop();
        // With an error code remove_all() reports a failure instead of throwing, so a leftover
        // file cannot fail the test.
        std::error_code ignored;
        std::filesystem::remove_all(_dir, ignored);
    }

    std::string writeFile(const std::string& name, const std::string& bytes) {
        const auto path = (_dir / name).string();
        // The temporary stream closes at the end of this statement, so the bytes are written out
        // before a caller opens the path.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::string writeWav(const std::string& name, std::int64_t frames, const WavFormat& format = {}) {
        return writeFile(name, wavBytes(frames, format));
    }
    // A sound of that many seconds at the mixer's rate.
    std::shared_ptr<Sound> tone(double seconds, const std::string& name = "tone") {
        // The frame count comes from the mixer's rate while the header carries WavFormat's default
        // rate, so the sound lasts `seconds` as long as those two are equal. The name becomes the
        // file name, which the log tests look for.
        auto sound =
            Sound::fromFile(writeWav(name + ".wav", std::llround(seconds * AudioSystem::SampleRate)));
        // ASSERT_TRUE cannot be used in a function that returns a value, so a failed load is
        // recorded here and the null pointer is still returned.
        EXPECT_TRUE(sound) << name;
        return sound;
    }
    // Besides moving the logical clock, update() is what delivers end events, so the SDL_mixer
    // tests call this as well to collect pending reports.
    static void runFrames(int frames) {
        for (int i = 0; i < frames; ++i)
            AudioSystem::update(kLogicalFrame);
    }

    std::filesystem::path _dir;
};

TEST_F(AudioTest, WavFilesDecodeToTheirLengthAtTheMixerRate) {
    struct Case {
        WavFormat format;
        std::int64_t frames;
        double seconds;
    };
    // Seconds are frames divided by the file's own rate, whatever its channels or bits: 11025
    // frames at 22050 Hz last 0.5 s. The last row has no samples at all and must still load, as a
    // sound of length 0.
    const Case cases[] = {
        {{44100, 1, 16}, 22050, 0.5}, {{44100, 2, 16}, 4410, 0.1}, {{22050, 1, 8}, 11025, 0.5},
        {{48000, 2, 16}, 48000, 1.0}, {{44100, 1, 16}, 0, 0.0},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The counter gives each case its own file, so no case can read what another one wrote.
        const auto path = writeWav("f" + std::to_string(n++) + ".wav", c.frames, c.format);
        auto sound = Sound::fromFile(path);
        ASSERT_TRUE(sound) << path;
        EXPECT_NEAR(sound->length(), c.seconds, kSampleTolerance)
            << c.format.rate << " Hz, " << c.format.channels << " ch, " << c.format.bits << " bit";
    }
}

// A WAV file's 44-byte header and 30 bytes of samples, whose data chunk claims `claimed` bytes.
std::string wavClaiming(std::uint32_t claimed) {
    // 44 header bytes plus 30 sample bytes make 74. The size fields still hold the values for 4410
    // frames until the data size is replaced below.
    std::string bytes = wavBytes(4410, {}).substr(0, 74);
    std::string size;
    put(size, claimed, 4);
    // The data chunk's size field sits at offset 40, right after the word "data".
    return bytes.replace(40, 4, size);
}

TEST_F(AudioTest, UnreadableFilesAreLoggedWithTheirPathAndGiveNull) {
    const std::string wav = wavBytes(4410, {});
    // The first 36 bytes end with the format chunk, so this file has no data chunk.
    std::string noData = wav.substr(0, 36);
    // The RIFF size becomes 28 (0x1c), which is 36 − 8, so the header matches the shortened file
    // and only the data chunk is lacking. The explicit length 4 is needed because a plain C string
    // would end at the first zero byte.
    noData.replace(4, 4, std::string("\x1c\0\0\0", 4));
    // `write` tells a file that does not exist from one that exists but is empty. The claimed
    // sizes include the tightest case: 31 bytes claimed where 30 are present.
    const struct {
        const char* name;
        std::string bytes;
        bool write;
    } cases[] = {
        {"missing.ogg", "", false},
        {"empty.wav", "", true},
        {"text.ogg", "this is not a sound at all", true},
        {"cut.wav", wav.substr(0, 30), true},
        {"junk.ogg", std::string("OggS") + std::string(60, '\x07'), true},
        // Sizes a damaged file claims are checked against the file before anything is allocated.
        {"claims4GB.wav", wavClaiming(0xFFFFFFF0u), true},
        {"claimsOneMore.wav", wavClaiming(31), true},
        {"noData.wav", noData, true},
    };
    for (const auto& c : cases) {
        // A new capture for each case, so a path logged for an earlier file cannot satisfy this
        // one.
        LogCapture log;
        const std::string path = c.write ? writeFile(c.name, c.bytes) : (_dir / c.name).string();
        EXPECT_EQ(Sound::fromFile(path), nullptr) << c.name;
        EXPECT_TRUE(log.mentions(path)) << c.name;
    }
}

TEST_F(AudioTest, SoundCompleteComesOnExactlyTheFrameThePlaysEnd) {
    // Frames of 1/60 s until the end: (length − start) + length × (plays − 1), rounded up.
    struct Case {
        double length, start;
        int loops, frames;
    };
    // Loops 0 and 1 both mean one play. 0.5 s from 0.25 with 2 loops lasts 0.25 + 0.5 = 0.75 s, or
    // 45 frames. 0.51 s is 30.6 frames and ends on frame 31, while two plays are 61.2 and end on
    // 62. A start of 9 is clamped to the end, leaving nothing to play, yet the event still waits
    // for the first update.
    const Case cases[] = {
        {0.5, 0, 0, 30},    {0.5, 0, 1, 30},   {0.5, 0, 3, 90},   {0.5, 0.25, 0, 15},
        {0.5, 0.25, 2, 45}, {0.5, 0.5, 2, 30}, {0.5, 0.1, 1, 24}, {0.51, 0, 1, 31},
        {0.51, 0, 2, 62},   {0.5, -3, 1, 30},  {0.5, 9, 1, 1}, // start clamped to the sound
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "length " << c.length << " start " << c.start << " loops " << c.loops);
        auto sound = tone(c.length);
        auto channel = sound->play(c.start, c.loops);
        ASSERT_TRUE(channel);
        EndCounter ends(*channel);
        // Stopping one frame short pins the end from both sides: not yet here, and exactly once
        // after the next frame.
        runFrames(c.frames - 1);
        EXPECT_EQ(ends.count, 0);
        EXPECT_TRUE(channel->isPlaying());
        runFrames(1);
        EXPECT_EQ(ends.count, 1);
        EXPECT_FALSE(channel->isPlaying());
        // A finished channel rests at the sound's length and does not go back to 0.
        EXPECT_DOUBLE_EQ(channel->position(), sound->length());
        // Another second of updates must not raise the event again or leave the channel counted as
        // playing.
        runFrames(60);
        EXPECT_EQ(ends.count, 1);
        EXPECT_EQ(AudioSystem::playingCount(), 0);
    }
}

TEST_F(AudioTest, ForeverNeverEndsAndThePositionWrapsToTheStartOfTheSound) {
    struct Case {
        double start;
        int frames;
        double position;
    };
    // Repeats begin at 0 and not at the start offset: from 0.25, 18 frames (0.3 s) reach 0.55,
    // which wraps to 0.05. Returning to the offset would give 0.30 instead. 600 frames are 10 s,
    // exactly twenty plays.
    const Case cases[] = {{0, 12, 0.2}, {0.25, 12, 0.45}, {0.25, 18, 0.05}, {0.25, 48, 0.05}, {0, 600, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.start << " frames " << c.frames);
        // The test keeps no pointer to the sound itself, so playback has to go on with only the
        // channel held here.
        auto channel = tone(0.5)->play(c.start, -1);
        EndCounter ends(*channel);
        runFrames(c.frames);
        EXPECT_NEAR(channel->position(), c.position, kSampleTolerance);
        EXPECT_TRUE(channel->isPlaying());
        EXPECT_EQ(ends.count, 0);
        // An endless play would otherwise keep its slot through the following cases.
        channel->stop();
    }
}

TEST_F(AudioTest, StoppedChannelsRaiseNothingAndFreeTheirChannel) {
    auto sound = tone(0.5);
    auto a = sound->play();
    auto b = sound->play(0, 2);
    auto c = sound->play(0, -1);
    // One play, two plays and an endless one, so stopping is tried on each kind of loop count.
    EndCounter endsA(*a), endsB(*b), endsC(*c);
    EXPECT_EQ(AudioSystem::playingCount(), 3);
    // 10 of the 30 frames of a single play, so all three are stopped in the middle of a pass.
    runFrames(10);
    a->stop();
    EXPECT_FALSE(a->isPlaying());
    EXPECT_EQ(AudioSystem::playingCount(), 2);
    AudioSystem::stopAll();
    EXPECT_EQ(AudioSystem::playingCount(), 0);
    // Two seconds, longer than the 1 s that `b` would have needed for both its plays.
    runFrames(120);
    a->stop(); // once more: harmless
    // Counts cannot be negative, so a sum of zero means that none of the three was raised.
    EXPECT_EQ(endsA.count + endsB.count + endsC.count, 0);
    EXPECT_FALSE(b->isPlaying());
    EXPECT_FALSE(c->isPlaying());
}

TEST_F(AudioTest, ChannelsEndingOnOneFrameRaiseInTheOrderTheyStarted) {
    auto sound = tone(0.5);
    std::vector<std::string> order;
    // The name is copied into the listener because the parameter is gone by the time the event
    // comes, while `order` is shared by reference.
    auto listen = [&order](const std::shared_ptr<SoundChannel>& channel, std::string name) {
        channel->addEventListener(EventType::SoundComplete,
                                  [&order, name](Event&) { order.push_back(name); });
    };
    auto early = sound->play(0.25); // slot 0, ends on frame 15
    listen(early, "early");
    listen(sound->play(), "first");
    listen(sound->play(), "second");
    runFrames(15);
    EXPECT_EQ(order, (std::vector<std::string>{"early"}));
    auto third = sound->play(0.25); // takes slot 0 again, and also ends on frame 30
    // The reused slot is the point of the test: `third` has the lowest slot but started last, so
    // raising events in slot order would wrongly put it before "first".
    EXPECT_EQ(third->slot(), early->slot());
    listen(third, "third");
    // Up to frame 29 nothing more may end. Frame 30 then ends all three remaining channels at
    // once.
    runFrames(14);
    EXPECT_EQ(order.size(), 1u);
    runFrames(1);
    EXPECT_EQ(order, (std::vector<std::string>{"early", "first", "second", "third"}));
}

TEST_F(AudioTest, AListenerCanStartTheNextSoundOnTheFreedChannel) {
    auto sound = tone(0.25);
    int ended = 0;
    std::shared_ptr<SoundChannel> next;
    auto channel = sound->play();
    channel->addEventListener(EventType::SoundComplete, [&](Event&) {
        ++ended;
        // Played from inside the end event, so the finished channel's slot must already be free
        // when listeners run. The slot comparison below checks that.
        next = sound->play();
        next->addEventListener(EventType::SoundComplete, [&](Event&) { ++ended; });
    });
    runFrames(15);
    ASSERT_EQ(ended, 1);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->slot(), channel->slot());
    EXPECT_TRUE(next->isPlaying());
    // The follow-up sound gets its full 15 frames counted from the next update. The frame in which
    // it was started does not use up any of its time.
    runFrames(14);
    EXPECT_EQ(ended, 1);
    runFrames(1);
    EXPECT_EQ(ended, 2);
}

TEST_F(AudioTest, WhenEveryChannelPlaysANewSoundIsRefusedAndLogged) {
    auto sound = tone(0.5, "busy");
    std::vector<std::shared_ptr<SoundChannel>> channels;
    for (int i = 0; i < AudioSystem::Channels; ++i) {
        // Endless plays, so no channel can become free by reaching its end.
        channels.push_back(sound->play(0, -1));
        ASSERT_TRUE(channels.back()) << i;
    }
    // Capture begins after the channels are filled, so the name must come from the refused play.
    LogCapture log;
    EXPECT_EQ(sound->play(), nullptr);
    EXPECT_TRUE(log.mentions("busy"));
    // Freeing any single slot is enough for the next play to be accepted.
    channels[7]->stop();
    EXPECT_TRUE(sound->play());
}

TEST_F(AudioTest, VolumesAreClampedAndTheChannelVolumeTweens) {
    auto channel = tone(1.0)->play();
    // Both volumes are limited to 0..1. The last row also leaves the channel at 1, which the tween
    // below needs as its starting value.
    const struct { double set, got; } cases[] = {{0.3, 0.3}, {-1, 0}, {2, 1}, {1, 1}};
    for (const auto& c : cases) {
        channel->setVolume(c.set);
        EXPECT_DOUBLE_EQ(channel->volume(), c.got) << c.set;
        AudioSystem::setMasterVolume(c.set);
        EXPECT_DOUBLE_EQ(AudioSystem::masterVolume(), c.got) << c.set;
    }

    Scheduler scheduler;
    // From 1 to 0 in 0.5 s, which is 30 frames: after 15 of them the linear tween stands at 0.5.
    scheduler.tween(channel, 0.5)->animate("volume", 0.0);
    for (int i = 0; i < 15; ++i)
        scheduler.advanceTime(kLogicalFrame);
    EXPECT_NEAR(channel->volume(), 0.5, 1e-9);
    for (int i = 0; i < 15; ++i)
        scheduler.advanceTime(kLogicalFrame);
    EXPECT_DOUBLE_EQ(channel->volume(), 0.0);

    double value = -1;
    // Properties are looked up by name, and a name the channel does not have is answered with
    // false on reading and writing alike.
    EXPECT_FALSE(channel->getNumber("pitch", value));
    EXPECT_FALSE(channel->setNumber("pitch", 2));

    // The master volume is a setting of the game, kept when the mixer starts again.
    AudioSystem::setMasterVolume(0.25);
    AudioSystem::stop();
    AudioSystem::start(true);
    EXPECT_DOUBLE_EQ(AudioSystem::masterVolume(), 0.25);
}

TEST_F(AudioTest, ThePlayObserverHearsEveryStartByBareName) {
    auto click = Sound::fromFile(writeWav("click.wav", 441));
    // Only the last extension is dropped from the reported name, so the dot inside "Game.music"
    // survives.
    auto music = Sound::fromFile(writeWav("Game.music.wav", 441));
    std::vector<std::string> names;
    AudioSystem::setPlayObserver([&](const std::string& name) { names.push_back(name); });
    click->play();
    music->play(0, -1);
    click->play();
    EXPECT_EQ(names, (std::vector<std::string>{"click", "Game.music", "click"}));
    // 441 samples last about 0.01 s, less than one frame, so within two frames the clicks have
    // ended and the endless sound has repeated.
    runFrames(2);
    EXPECT_EQ(names.size(), 3u); // ends and repeats are not starts
}

// ---- SDL_mixer on SDL's dummy device: the end reports come from the audio thread ----

class AudioMixerTest : public AudioTest {
protected:
    // The base set-up provides the directory and a headless start, and start(false) then switches
    // to the real mixer. Without a device the test is skipped, not failed.
    void SetUp() override {
        AudioTest::SetUp();
        if (!AudioSystem::start(false)) GTEST_SKIP() << "no dummy sound device";
    }

    // Updates until the predicate holds, on the wall clock; false after two seconds.
    template <class F> static bool waitFor(F done) {
        // 400 rounds of 5 ms give the two seconds. Reports from the audio thread reach listeners
        // only through update(), so sleeping alone would never make the predicate true.
        for (int i = 0; i < 400 && !done(); ++i) {
            SDL_Delay(5);
            AudioSystem::update(0.005);
        }
        return done();
    }
};

TEST_F(AudioMixerTest, ASoundPlaysToItsEndAndTheEndIsRaisedByUpdate) {
    // Covers an offset with one and with two plays, a start right at the end, and a sound without
    // samples. Each must still report one end.
    const struct {
        double length, start;
        int loops;
    } cases[] = {{0.05, 0, 0}, {0.05, 0, 3}, {0.05, 0.02, 1}, {0.05, 0.02, 2}, {0.05, 0.05, 1}, {0, 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "length " << c.length << " start " << c.start << " loops " << c.loops);
        auto channel = tone(c.length)->play(c.start, c.loops);
        ASSERT_TRUE(channel);
        EndCounter ends(*channel);
        EXPECT_TRUE(waitFor([&] { return ends.count > 0; }));
        EXPECT_FALSE(channel->isPlaying());
        // Further updates would bring out a second report for the same play.
        runFrames(5);
        EXPECT_EQ(ends.count, 1);
    }
}

TEST_F(AudioMixerTest, ALateReportNeitherEndsAStoppedChannelNorTheNextSoundOnItsSlot) {
    // The short sound is long over after 300 ms, while the 5 s one cannot end by itself during the
    // test.
    auto shortSound = tone(0.02, "short");
    auto longSound = tone(5.0, "long");
    auto first = shortSound->play();
    EndCounter firstEnds(*first);
    SDL_Delay(300); // it ends on the audio thread; nothing has delivered that yet
    // Stopped before any update, so the report of its natural end is still waiting when the slot
    // is given to the next sound.
    first->stop();
    auto second = longSound->play();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->slot(), first->slot());
    EndCounter secondEnds(*second);
    // These updates meet the old report. It must be dropped, because its slot now belongs to
    // `second`.
    runFrames(3);
    EXPECT_EQ(firstEnds.count, 0);
    EXPECT_EQ(secondEnds.count, 0);
    EXPECT_TRUE(second->isPlaying());

    // A channel halted by stop() reports nothing either, however long one waits.
    second->stop();
    SDL_Delay(50);
    runFrames(3);
    EXPECT_EQ(secondEnds.count, 0);
    EXPECT_EQ(AudioSystem::playingCount(), 0);
}

TEST_F(AudioMixerTest, ForeverFromAnOffsetKeepsPlayingAndVolumesReachTheMixer) {
    auto channel = tone(0.05)->play(0.03, -1);
    ASSERT_TRUE(channel);
    EndCounter ends(*channel);
    // The first pass lasts 0.02 s and later ones 0.05 s, so 200 ms covers the step from the offset
    // pass to full repeats several times over.
    SDL_Delay(200);
    runFrames(3);
    EXPECT_TRUE(channel->isPlaying());
    EXPECT_EQ(ends.count, 0);
    channel->setVolume(0.5);
    AudioSystem::setMasterVolume(0.5);
    // The channel reports its own setting. The master volume is not multiplied in, which would
    // read 0.25.
    EXPECT_DOUBLE_EQ(channel->volume(), 0.5);
    channel->stop();
}

TEST_F(AudioMixerTest, ASoundLoadedWithoutADeviceIsRefusedAndLogged) {
    // Back to headless, so that the sound is loaded while no device is open. The mixer then
    // starts, and playing that sound must give null and a log line with its name.
    AudioSystem::start(true);
    auto sound = tone(0.1, "deviceless");
    ASSERT_TRUE(AudioSystem::start(false));
    LogCapture log;
    EXPECT_EQ(sound->play(), nullptr);
    EXPECT_TRUE(log.mentions("deviceless"));
}

} // namespace
