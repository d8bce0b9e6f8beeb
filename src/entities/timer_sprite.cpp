/*
 * Turns a value into a dial frame on every process step: source picks the object, update_dial
 * reads the value by name, and fill_of and frame_of reduce it to a frame. The same fill also
 * decides whether the parent is visible and whether the warning sounds. TimerStarter works apart
 * from this and only starts timers.
 */
#include "entities/timer_sprite.h"

#include <cmath>

#include "assets/resource_setter.h"
#include "core/audio_manager.h"
#include "core/global.h"
#include "core/settings.h"
#include "engine/core/scene_tree.h"

namespace kestrin {

using eng::Node;
using eng::Variant;

ENG_REGISTER(TimerSprite)
ENG_REGISTER(TimerStarter)

void TimerSprite::bind(eng::ClassBuilder<TimerSprite>& b) {
    b.property("max_value", &TimerSprite::max_value);
    b.property("value_name", &TimerSprite::value_name);
    b.property("object", &TimerSprite::object, eng::PropertyHint::ENUM, "Global,Player,Timer");
    b.property("timer", &TimerSprite::timer);
    b.property("warn_threshold", &TimerSprite::warn_threshold);
    b.property("can_warn", &TimerSprite::can_warn);
}

TimerSprite::TimerSprite() { set_hframes(FRAMES); }

// The early return avoids a division by zero and keeps a NaN from reaching the integer conversion
// in frame_of. With a max of 10, a value of 3 gives 0.7.
double TimerSprite::fill_of(double value, double max) {
    if (max == 0.0 || !std::isfinite(value) || !std::isfinite(max)) return 0.0;
    return std::clamp((max - value) / max, 0.0, 1.0);
}

// Rounds down, so the last frame needs a completely empty dial: 0.7 gives floor(4.2) = 4, and only
// 1.0 gives 6.
int TimerSprite::frame_of(double fill) { return std::clamp(int(std::floor((FRAMES - 1) * fill)), 0, FRAMES - 1); }

eng::Object* TimerSprite::source() const {
    switch (object) {
        case GLOBAL: return Global::get();
        case PLAYER: return get_owner() ? get_owner() : get_parent();
        case TIMER: return timer.get();
    }
    return nullptr;
}

void TimerSprite::_ready() {
    if (auto tex = get_texture()) {
        if (auto res = std::dynamic_pointer_cast<eng::Texture2D>(ResourceSetter::get_resource(tex, this)))
            set_texture(res);
    }
    set_process(true);
}

void TimerSprite::_process(double) { update_dial(); }

void TimerSprite::update_dial() {
    eng::Object* src = source();
    if (!src || value_name.empty()) return;
    Variant v;
    // A property wins over a getter of the same name; with neither, or a value that is no number,
    // the dial keeps its last state.
    if (src->has_property(value_name)) v = src->get(value_name);
    else if (src->has_method("get_" + value_name)) v = src->call("get_" + value_name);
    if (!v.is_num()) return;
    const double fill = fill_of(v.as_float(), max_value);
    const bool shown = Settings::get_int("visuals", "visible_timers", 0) != 0;
    // The parent is hidden as well once the time has run out.
    if (auto* holder = dynamic_cast<eng::CanvasItem*>(get_parent())) holder->set_visible(fill < 1.0 && shown);
    set_frame(frame_of(fill));
    const bool extra_sfx = Settings::get_int("audio", "extra_sfx", 0) == 1;
    if (fill >= warn_threshold && extra_sfx) {
        // A stopped timer neither warns nor re-arms the warning.
        if (object == TIMER && (!timer || timer->is_stopped())) return;
        // can_warn starts false, so a dial that begins past the threshold stays silent until its
        // fill has once been below it.
        if (can_warn) {
            if (AudioManager* audio = AudioManager::get()) audio->play_global_sfx("timer_warning");
            can_warn = false;
        }
    } else {
        can_warn = true;
    }
}

// --- TimerStarter ------------------------------------------------------------------------------

void TimerStarter::bind(eng::ClassBuilder<TimerStarter>& b) { b.method("start_timers", &TimerStarter::start_timers); }

void TimerStarter::start_timers() {
    for (Node* c : get_children())
        if (auto* t = dynamic_cast<eng::Timer*>(c)) t->start();
}

void TimerStarter::_ready() {
    start_timers();
    // Without an editor the timers are started only this once.
    Global* g = Global::get();
    if (Node* editor = g ? g->level_editor.get() : nullptr; editor && editor->has_signal("level_start"))
        editor->connect("level_start", this, "start_timers");
}

}  // namespace kestrin
