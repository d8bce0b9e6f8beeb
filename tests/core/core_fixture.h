// The game's process-wide services in a headless tree with an empty user folder.
#pragma once

#include <gtest/gtest.h>

#include "core/global.h"
#include "core/save_manager.h"
#include "core/settings.h"
#include "engine/io/files.h"
#include "engine/testing/harness.h"

namespace kestrin {
// Stands in for a sound player: counts play and stop calls.
class SoundProbe : public eng::Node {
    ENG_CLASS(SoundProbe, eng::Node)
public:
    static void bind(eng::ClassBuilder<SoundProbe>& b) {
        b.method("play", &SoundProbe::play);
        b.method("stop", &SoundProbe::stop);
    }
    int plays = 0, stops = 0;
    void play() { ++plays; }
    void stop() { ++stops; }
};
}  // namespace kestrin

class CoreFixture : public ::testing::Test {
protected:
    // Starts the services in their start-up order.
    void boot() {
        global = h.tree().get_root()->add_child(new kestrin::Global());
        saves = h.tree().get_root()->add_child(new kestrin::SaveManager());
        settings = h.tree().get_root()->add_child(new kestrin::Settings());
    }
    std::string read(const std::string& rel) { return eng::fs::read_file(eng::fs::user_path(rel)).value_or("<missing>"); }
    void write(const std::string& rel, const std::string& text) {
        eng::fs::make_dirs(eng::fs::user_path("saves"));
        ASSERT_TRUE(eng::fs::write_file_atomic(eng::fs::user_path(rel), text));
    }
    eng::testing::Harness h;
    kestrin::Global* global = nullptr;
    kestrin::SaveManager* saves = nullptr;
    kestrin::Settings* settings = nullptr;
};
