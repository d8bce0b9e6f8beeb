/*
 * Watches its Area for character bodies, holds them while the landing animation plays and then
 * throws them. A landing goes from _physics_process to bounce_down, which stores the body and
 * starts play_until_done; the animation calls bounce_bodies at its throwing moment. A hit from
 * below goes through bounce_up and throws nobody. The flags animating and bouncing turn away new
 * bounces until play_until_done clears them.
 */
#include "entities/note_block.h"

#include "core/audio_manager.h"
#include "core/global.h"
#include "engine/core/task.h"
#include "engine/physics/area_2d.h"
#include "engine/render/animation_player.h"
#include "entities/hazards.h"
#include "player/normal_state.h"
#include "player/player.h"

namespace kestrin {

using eng::Vector2;

ENG_REGISTER(NoteBlock)

void NoteBlock::bind(eng::ClassBuilder<NoteBlock>& b) {
    b.property("play_sfx", &NoteBlock::play_sfx);
    b.property("animating", &NoteBlock::animating);
    b.method("bounce_up", &NoteBlock::bounce_up);
    b.method("bounce_down", &NoteBlock::bounce_down);
    b.method("bounce_bodies", &NoteBlock::bounce_bodies);
    b.method("dispense_item", &NoteBlock::dispense_in, {-1});
    b.signal("bounced", &NoteBlock::bounced);
}

void NoteBlock::_ready() { set_physics_process(true); }

void NoteBlock::_physics_process(double) {
    auto* area = get_node_as<eng::Area2D>(eng::NodePath("Area"));
    if (!area) return;
    for (eng::Area2D* a : area->get_overlapping_areas()) {
        // The overlapping area is a child of the body that landed; areas under another kind of
        // node are passed over.
        if (auto* body = dynamic_cast<eng::CharacterBody2D*>(a->get_parent())) bounce_down(body);
        if (animating) return;  // one body per bounce
    }
}

// Ends when the animation stops or another one takes its place, and only then lets the block
// bounce again.
eng::Task NoteBlock::play_until_done(std::string animation, bool up) {
    auto* anim = get_node_as<eng::AnimationPlayer>(eng::NodePath("Animations"));
    if (anim && anim->has_animation(animation)) {
        anim->play(animation);
        while (anim->is_playing() && anim->get_current_animation() == animation) co_await eng::next_frame();
    } else if (!up) {
        bounce_bodies();  // without its animation the throw comes at once
    }
    animating = false;
    bouncing = false;
}

void NoteBlock::bounce_up() {
    if (bouncing || animating) return;
    bounced.emit();
    bouncing = animating = true;
    start(play_until_done("BounceUp", true));
    dispense_in(-1);
}

void NoteBlock::bounce_down(eng::CharacterBody2D* body) {
    if (bouncing || animating || !body) return;
    animating = true;
    bounced.emit();
    if (play_sfx) {
        if (AudioManager* audio = AudioManager::get()) audio->play_sfx("note_block", get_global_position());
    }
    // Held as a reference because the body may be freed before the animation reaches the throw;
    // bounce_bodies skips such entries.
    bodies.emplace_back(body);
    if (auto* player = dynamic_cast<Player*>(body)) {
        if (NormalState* n = player->normal_state()) n->jump_queued = false;
        // Stays set from the landing to the throw, where bounce_bodies clears it.
        player->spring_bouncing = true;
    }
    start(play_until_done("BounceDown", false));
    dispense_in(1);
}

void NoteBlock::bounce_bodies() {
    Global* g = Global::get();
    for (auto& ref : bodies) {
        eng::CharacterBody2D* body = ref.get();
        if (!body) continue;
        if (auto* player = dynamic_cast<Player*>(body)) {
            player->spring_bouncing = false;
            // Jump is read at the throw, not at the landing, so pressing it during the animation
            // still gives the higher throw: -350 instead of -300, with the jump gravity.
            if (g && g->player_action_pressed("jump", player->player_id)) {
                player->jump_cancelled = false;
                player->has_jumped = true;
                player->velocity.y = PLAYER_JUMP_THROW;
                player->gravity = player->JUMP_GRAVITY;
            } else {
                player->velocity.y = PLAYER_THROW;
                player->gravity = player->FALL_GRAVITY;
            }
        } else if (dynamic_cast<Crushard*>(body)) {
            // A Crushard is stopped dead instead of being thrown at BODY_THROW.
            body->velocity = eng::Vector2();
        } else {
            body->velocity.y = BODY_THROW;
        }
    }
    // Without this the next landing would throw the earlier bodies again.
    bodies.clear();
}

void NoteBlock::dispense_in(int direction) {
    if (!item_ || item_amount <= 0) return;
    eng::Node* parent = get_parent();
    if (!parent) return;
    item_amount -= 1;
    std::unique_ptr<eng::Node> inst = item_->instantiate();
    auto* item = dynamic_cast<eng::Node2D*>(inst.get());
    if (!item) return;
    // Y grows downward, so direction 1 puts the item 8 px below the block and -1 puts it 8 px
    // above.
    Vector2 at = get_global_position() + Vector2(0, 8.0 * direction);
    if (item->has_property("velocity"))
        item->set("velocity", Vector2(0, direction == 1 ? ITEM_DOWN_SPEED : ITEM_UP_SPEED));
    // The parent takes ownership here; until then an early return frees the instance. The item
    // becomes a sibling of the block.
    parent->add_child(inst.release());
    // Set after add_child, since a global position depends on the parent the item hangs under.
    item->set_global_position(at);
    if (AudioManager* audio = AudioManager::get()) audio->play_sfx("item_appear", get_global_position());
}

}  // namespace kestrin
