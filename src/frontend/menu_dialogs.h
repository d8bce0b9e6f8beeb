// Two small dialogs of the menus: the yes/no warning before campaign data is deleted, and the
// dialog that quits the game once the back key has been held for the length of its animation.
#pragma once

#include "engine/core/task.h"
#include "engine/ui/control.h"

namespace kestrin {

// Yes (0) or No (1), No chosen at first; `selected` once answered (read selected_index then),
// `cancelled` on back. Scene parts: the answers "Yes" and "No" and a "Cursor".
class SaveDeletionWarning : public eng::Control {
    ENG_CLASS(SaveDeletionWarning, eng::Control)
public:
    static void bind(eng::ClassBuilder<SaveDeletionWarning>& b);
    SaveDeletionWarning();

    int selected_index = 1;
    bool active = false;
    eng::Signal<> selected;
    eng::Signal<> cancelled;

    // Shows the question with No chosen; input starts a frame later; hides once answered.
    void open();
    // Stops taking input and hides.
    void close();
    void _process(double delta) override;

private:
    eng::Task open_task();
};

// Fades in while the quit is under way; the game quits when the child AnimationPlayer
// "Animation" reaches its end, unless the back key was released first (`cancelled`). `start`
// is meant to be called while the back key is held.
class QuitDialog : public eng::Control {
    ENG_CLASS(QuitDialog, eng::Control)
public:
    static void bind(eng::ClassBuilder<QuitDialog>& b);
    QuitDialog();

    bool is_active = false;
    eng::Signal<> cancelled;

    // Plays the animation and begins the quit.
    void start_quit();
    void _ready() override;
    void _physics_process(double delta) override;

private:
    void animation_ended(const std::string& name);
};

}  // namespace kestrin
