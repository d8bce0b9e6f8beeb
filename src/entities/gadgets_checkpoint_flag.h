// The flag of a flag-style checkpoint: the plain flag (sibling "Sprite", with "Hit") until the
// checkpoint is crossed, then the passed flag (sibling "Activated") in the colours of player 0's
// character. Its parent is the checkpoint; the scene connects the checkpoint's crossing to
// activate. A checkpoint tells that it was passed through its registered property "passed".
#pragma once

#include <string>

#include "engine/core/node2d.h"
#include "engine/core/task.h"

namespace kestrin {

class CheckpointFlag : public eng::Node2D {
    ENG_CLASS(CheckpointFlag, eng::Node2D)
public:
    static void bind(eng::ClassBuilder<CheckpointFlag>& b);
    // The passed flag's description for a character slot value of Global (built-in characters
    // only; "" for a custom one, which keeps the scene's own flag).
    static std::string flag_document(int character);
    // The plain flag waves its "Hit", then the passed flag takes its place.
    void activate(eng::Object* player = nullptr);
    void _ready() override;

private:
    eng::Task raise_passed_flag();
    void show_passed(bool passed);
};

}  // namespace kestrin
