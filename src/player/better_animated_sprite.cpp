/*
 * Moves the sprite up by half its current frame's height on each process step, so a centred
 * 32-pixel frame sits at y -16 with its feet at 0.
 */
#include "player/better_animated_sprite.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(BetterAnimatedSprite2D)

void BetterAnimatedSprite2D::bind(ClassBuilder<BetterAnimatedSprite2D>& b) {
    b.property("do_offset", &BetterAnimatedSprite2D::do_offset);
}

void BetterAnimatedSprite2D::_process(double delta) {
    // The base class runs first, so the height read below belongs to the frame it has just chosen.
    AnimatedSprite2D::_process(delta);
    if (!do_offset || !get_sprite_frames()) return;
    if (Ref<Texture2D> tex = get_current_texture()) set_position(Vector2(get_position().x, -tex->get_height() / 2.0));
}

}  // namespace kestrin
