// Disclaimer: the first screen. After one second of game time, confirm or a tap leaves it for
// the ROM verifier (no accepted ROM), the base-pack generator (no current base pack) or the
// title screen.
#pragma once

#include "engine/core/node.h"
#include "engine/core/task.h"

namespace kestrin {

class Disclaimer : public eng::Node {
    ENG_CLASS(Disclaimer, eng::Node)
public:
    static void bind(eng::ClassBuilder<Disclaimer>& b);
    Disclaimer();

    bool can_skip = false;
    void go_to_menu();
    void on_screen_tapped();

    void _enter_tree() override;
    void _ready() override;
    void _exit_tree() override;
    void _process(double delta) override;

private:
    eng::Task become_skippable();
    void set_hud_visible(bool visible);
};

}  // namespace kestrin
