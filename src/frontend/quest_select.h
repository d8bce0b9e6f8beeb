// The quest choice of the title screen: a player who has beaten the campaign picks the first
// quest or the second (the harder replay). The choice is made on the focused button and only
// becomes the run's quest on confirm; leaving with back restores the quest it opened with.
#pragma once

#include "engine/core/task.h"
#include "engine/ui/control.h"

namespace kestrin {

class QuestSelect : public eng::Control {
    ENG_CLASS(QuestSelect, eng::Control)
public:
    static void bind(eng::ClassBuilder<QuestSelect>& b);
    QuestSelect();

    eng::Signal<> selected, cancelled;
    bool active = false;
    int selected_index = 0;  // 0 the first quest, 1 the second
    bool old_quest = false;  // the run's quest when the panel opened

    // Shows the panel; one frame later the current quest's button takes the focus and input starts.
    void open();
    // Stops input and hides.
    void close();
    // The focused quest becomes the run's quest; emits selected.
    void select();
    // Records the focused button: false the first quest, true the second (wired to the buttons).
    void set_index(bool second);

    void _process(double delta) override;

private:
    int open_generation_ = 0;
    eng::Task start_input(int generation);
};

}  // namespace kestrin
