// One page of the settings screen: a column of rows with a cursor. Position -1 is the page's
// header (where left and right change pages); the rows follow in `options` order. Each frame
// the page marks the row under its cursor as selected, only while it is active and takes
// input. The resource-pack page and the pack options page fill `options` at run time.
#pragma once

#include <string>

#include "engine/ui/containers.h"

namespace kestrin {

class SettingsCategory : public eng::VBoxContainer {
    ENG_CLASS(SettingsCategory, eng::VBoxContainer)
public:
    static void bind(eng::ClassBuilder<SettingsCategory>& b);
    SettingsCategory();

    std::string category_name;  // translation key shown in the header
    eng::Array options;         // node paths of the rows, relative to the page, cursor order
    int minimum_idx = -1;
    bool active = true;
    eng::NodePath description_node;  // a label for the selected value's description, or empty
    eng::NodePath scroll_container;  // a scroll box that follows the cursor, or empty

    int selected_index = -1;
    bool can_input = true;

    // Every horizontal-box child becomes a row, in child order; the cursor goes to row 0.
    void auto_get_options();
    // The row at a cursor position, or null (the header, a bad path).
    eng::Node* row_at(int index) const;
    int row_count() const { return int(options.size()); }

    void _process(double delta) override;

private:
    void follow_with_scroll();
};

}  // namespace kestrin
