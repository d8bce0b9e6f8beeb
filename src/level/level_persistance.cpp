/*
 * Builds a text key from level and position when the component becomes ready, then adds it to or
 * looks it up in one of two static lists. As the lists are static, they outlive the nodes that
 * filled them.
 */
#include "level/level_persistance.h"

#include <cmath>

#include "engine/core/node2d.h"
#include "level/level.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(LevelPersistance)

void LevelPersistance::bind(ClassBuilder<LevelPersistance>& b) {
    b.method("set_as_active", &LevelPersistance::set_as_active);
    b.method("set_as_active_2", &LevelPersistance::set_as_active_2);
    b.method("is_active", &LevelPersistance::is_active, {0});
}

static Node* recorded_object(const Node* component) {
    // Without an owner the parent stands in as the recorded object.
    Node* owner = component->get_owner();
    return owner ? owner : component->get_parent();
}

std::string LevelPersistance::compute_path() const {
    auto* owner = dynamic_cast<Node2D*>(recorded_object(this));
    if (!owner) return "";
    Level* level = Level::current();
    // Truncation drops fractions towards zero: (100, -20) becomes 12.5 and -2.5, giving "(12,
    // -2)". Objects sharing an 8 px step share one key.
    Vector2 p = owner->get_global_position() / 8.0;
    return (level ? level->scene_path() : std::string()) + "(" + std::to_string(int64_t(std::trunc(p.x))) +
           ", " + std::to_string(int64_t(std::trunc(p.y))) + ")";
}

void LevelPersistance::_ready() {
    // Fixed here, so an object that moves later keeps its starting key.
    path = compute_path();
}

bool LevelPersistance::is_recorded(const std::string& key, int kind) {
    return !key.empty() && (kind == 0 ? active_nodes.first : active_nodes.second).has(key);
}

void LevelPersistance::record(int kind) {
    Node* owner = recorded_object(this);
    if (!owner || owner->has_meta("no_persist") || path.empty()) return;
    Array& list = kind == 0 ? active_nodes.first : active_nodes.second;
    if (!list.has(path)) list.push_back(path);  // a use is recorded once
}

void LevelPersistance::set_as_active() {
    record(0);
}
void LevelPersistance::set_as_active_2() {
    record(1);
}

bool LevelPersistance::is_active(int kind) const {
    return is_recorded(path, kind);
}

}  // namespace kestrin
