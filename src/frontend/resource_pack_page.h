// The resource-pack page of the settings screen: one row per pack folder of the user folder
// (those with a "pack_info.json", never BaseAssets), confirm enables or disables a pack, and
// right opens the pack's own options ("config.json") on a small options page. The enabled list
// (settings visuals/resource_packs) is the packs' lookup order: enabling puts a pack at the
// front, disabling takes it out, nothing else reorders it. Enabling and disabling are kept in
// the settings until the screen saves on closing; option edits are written to the pack at once.
#pragma once

#include <string>
#include <vector>

#include "engine/core/task.h"
#include "engine/io/texture.h"
#include "frontend/selectable_rows.h"

namespace kestrin {

class SettingsCategory;

// A pack folder's row. Parts: "Title" and "Description" (in the marquees "TitleScroll" and
// "DescScroll"), the picture "Icon", the order number "LoadedOrder", "Cursor", the tinted
// "Background" and the edit hint "EditLabel".
class ResourcePackContainer : public SelectableRow {
    ENG_CLASS(ResourcePackContainer, SelectableRow)
public:
    static void bind(eng::ClassBuilder<ResourcePackContainer>& b);

    eng::Dictionary pack_json;
    eng::Ref<eng::Texture2D> icon;
    std::string pack_name;
    bool loaded = false;
    int load_order = -1;
    eng::Dictionary config;  // the parsed "config.json"; empty when the pack has none
    std::string config_path;
    // Frame times of an animated icon (empty for a still one).
    std::vector<double> icon_delays;

    eng::Signal<eng::Object*> open_config;

    // Whether the pack has options to edit.
    bool has_options() const;
    // Enables a disabled pack (at the front of the list) or disables an enabled one, and makes
    // every themed node and the level music resolve again.
    void select();
    void open_config_menu() { open_config.emit(this); }
    void _ready() override;

protected:
    void row_step() override;

private:
    double icon_clock_ = 0.0;
    void animate_icon(double delta);
};

// Lists the pack folders into the page it belongs to (its parent), as instances of
// `container_scene`; `pack_list` is where the rows go (the page itself when empty).
class ResourcePackLoader : public eng::Node {
    ENG_CLASS(ResourcePackLoader, eng::Node)
public:
    static void bind(eng::ClassBuilder<ResourcePackLoader>& b);

    std::string container_scene = "Scenes/Prefabs/UI/ResourcePackContainer";
    eng::NodePath pack_list;
    std::vector<std::string> resource_packs;
    std::vector<eng::ObjectRef<ResourcePackContainer>> containers;

    // Drops the rows made before and makes one per pack folder, in name order.
    void get_resource_packs();
    // One row for the pack folder at an absolute path; null when the folder is not a pack.
    ResourcePackContainer* create_container(const std::string& pack_folder);
    // Opens <user folder>/resource_packs in the file manager.
    void open_folder();
    void _ready() override;

private:
    SettingsCategory* page() const;
};

// An option of a pack: a bool (SETTING_OFF / SETTING_ON) or one of a list of texts.
class PackConfigOption : public SelectableRow {
    ENG_CLASS(PackConfigOption, SelectableRow)
public:
    static void bind(eng::ClassBuilder<PackConfigOption>& b);

    eng::Array values;
    int selected_index = 0;
    std::string config_name;
    bool is_bool = false;
    eng::Signal<eng::Object*> value_changed;

protected:
    void row_step() override;
};

// The pack options page: one PackConfigOption per member of the document's "options", in the
// row list "Options" (a SettingsCategory this page switches on and off). Back closes it.
class ResourcePackConfigMenu : public eng::Control {
    ENG_CLASS(ResourcePackConfigMenu, eng::Control)
public:
    static void bind(eng::ClassBuilder<ResourcePackConfigMenu>& b);
    ResourcePackConfigMenu();

    std::string option_scene = "Scenes/Prefabs/UI/PackConfigOption";
    eng::Dictionary config_json;  // shared with the pack row: edits show there too
    std::string json_path;
    eng::ObjectRef<ResourcePackContainer> source_row;  // the row whose options these are
    bool active = false;
    eng::Signal<> closed;

    void open();
    void close();
    // Stores a row's new value in the document and writes the document to json_path.
    void option_changed(eng::Object* row);
    void _ready() override;
    void _process(double delta) override;

private:
    bool opening_ = false;
    std::vector<eng::ObjectRef<PackConfigOption>> rows_;
    eng::Task open_task();
    SettingsCategory* options_page() const;
    void drop_rows();
};

}  // namespace kestrin
