#include "entities/brick_block.h"

#include "core/global.h"
#include "engine/core/task.h"
#include "entities/switches_p_switch.h"
#include "player/player.h"

namespace kestrin {

ENG_REGISTER(BrickBlock)

void BrickBlock::bind(eng::ClassBuilder<BrickBlock>& b) {
    b.method("on_block_hit", &BrickBlock::on_block_hit);
    b.method("on_shell_block_hit", &BrickBlock::on_shell_block_hit, {eng::Variant()});
    b.method("set_coin_count", &BrickBlock::set_coin_count);
    b.method("break_now", &BrickBlock::break_now);
    b.method("check_brick_empty", &BrickBlock::check_brick_empty);
}

void BrickBlock::_enter_tree() {
    Block::_enter_tree();
    // Before the PSwitcher becomes ready, since it may swap at once during a P-switch.
    check_brick_empty();
    // Ten spinning coins is the old multi-coin layout that no longer plays as meant: a packaged
    // level that has it is ours to mend. A level in the editor is the player's own.
    Global* g = Global::get();
    if (g && !g->level_editor.is_valid() && item_amount == 10 && item_ &&
        scene_path(item_) == "Scenes/Prefabs/Entities/Items/SpinningCoin")
        g->log_warning("Coin Brick Block is wrong! please report!: " + get_name());
}

void BrickBlock::on_block_hit(eng::Object* hitter) {
    auto* player = dynamic_cast<Player*>(hitter);
    if (breaking_) return;
    if (!item_) {
        if (!player || player->hitbox_size() != "Big") return;  // a small player only bounces it
        breaking_ = true;
        add_collision_exception_with(player);
        start(break_step());
        return;
    }
    if (mushroom_if_small) set_item(player_mushroom_check(player));
    dispense_item();
}

void BrickBlock::on_shell_block_hit(eng::Object*) {
    if (breaking_) return;
    if (item_) {
        dispense_item();
        return;
    }
    breaking_ = true;
    start(break_step());
}

eng::Task BrickBlock::break_step() {
    co_await eng::next_tick();
    if (broken_) co_return;
    broken_ = true;
    destroy();
    if (Global* g = Global::get()) g->score += BREAK_SCORE;
}

void BrickBlock::break_now() {
    // Overrides a break the same strike has just scheduled (that one would score): freeing the
    // brick now drops the waiting task with it.
    if (broken_) return;
    broken_ = breaking_ = true;
    destroy();
}

void BrickBlock::check_brick_empty() {
    if (auto* switcher = get_node_as<PSwitcher>(eng::NodePath("PSwitcher"))) switcher->enabled = !item_;
}

void BrickBlock::set_coin_count() { item_amount = 2; }

}  // namespace kestrin
