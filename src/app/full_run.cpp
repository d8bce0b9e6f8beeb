#include "app/full_run.h"

#include <cstdio>

#include "app/proof_run.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "level/level.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(FullRun)

void FullRun::bind(ClassBuilder<FullRun>&) {}

FullRun::FullRun() {
    set_name("FullRun");
    set_process_mode(ProcessMode::ALWAYS);
    set_physics_process(true);
}

void FullRun::begin() {
    if (!referee_) start_referee(0, true);
}

void FullRun::start_referee(ObjectID after_level, bool now) {
    referee_ = new ProofRun();
    referee_->quit_when_done = false;
    referee_->after_level = after_level;
    // Ahead of the level's own nodes, so the referee sees the player and the ending enter. The
    // next level comes after a card, so a referee started during a tick joins at its end.
    if (now) get_parent()->add_child(referee_);
    else
        get_parent()->call_deferred([this, r = referee_] {
            if (get_parent()) get_parent()->add_child(r);
        });
    script_ = InputScript();
    script_loaded_ = false;
}

void FullRun::apply(uint64_t frame) {
    if (status_ != RUNNING || !referee_) return;
    if (!script_loaded_) {
        // A level has begun when it is current before its first tick: its proof plays from
        // this frame, as it would from a start with --scene.
        Level* level = Level::current();
        if (!level || !referee_->referees(*level)) return;
        const std::string scene = level->scene_path();
        const std::string prefix = "Scenes/Levels/";
        const std::string rel = scene.rfind(prefix, 0) == 0 ? scene.substr(prefix.size()) : scene;
        std::string error;
        if (!script_.load_file(proof_root + "/" + rel + ".proof", error)) {
            decide(FAILED, scene + " has no proof to play: " + error);
            return;
        }
        script_loaded_ = true;
        offset_ = frame;
    }
    script_.apply(frame - offset_);
}

void FullRun::_physics_process(double) {
    if (status_ != RUNNING || !referee_) return;
    switch (referee_->status()) {
    case ProofRun::RUNNING:
        return;
    case ProofRun::FAILED:
        decide(FAILED, referee_->report());
        return;
    case ProofRun::FINISHED:
        break;
    }
    lines_.push_back(referee_->report());
    total_time_ += referee_->finish_time();
    // Whatever the proof still held is let go before the next level's proof begins.
    for (const auto& c : script_.commands())
        if (c.device == InputScript::Device::ACTION) Input::get().action_release(c.action);
    const std::string finished = referee_->scene();
    Level* level = Level::current();
    referee_->queue_free();
    referee_ = nullptr;
    if (finished == last_level) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "%zu levels, %.2f s on the stopwatch in all", lines_.size(), total_time_);
        decide(FINISHED, "full run to " + last_level + " finished: " + buf);
        return;
    }
    start_referee(level ? level->get_instance_id() : 0, false);
}

std::string FullRun::report() const {
    std::string out;
    for (const auto& l : lines_) out += l + "\n";
    return out + verdict_;
}

void FullRun::give_up(const std::string& why) {
    if (status_ != RUNNING) return;
    std::string where = referee_ && !referee_->scene().empty() ? " in " + referee_->scene() : "";
    decide(FAILED, "full run not finished: " + why + where);
}

void FullRun::decide(Status s, const std::string& verdict) {
    status_ = s;
    verdict_ = verdict;
    if (get_tree()) get_tree()->quit(s == FINISHED ? 0 : 1);
}

}  // namespace kestrin
