/*
 * Lists the installed packs, switches them on and off and edits their options. ResourcePackLoader
 * scans the user's pack folder and fills a row from each pack's JSON and icon before adding it to
 * the page. A row follows the enabled list at each step and rewrites it when toggled; its
 * open_config signal goes to the enclosing settings menu. ResourcePackConfigMenu turns its
 * document into option rows, whose changes come back through option_changed to be stored and
 * written. Toggling a pack or closing the options page clears the resolver caches, so assets are
 * looked up afresh.
 */
#include "frontend/resource_pack_page.h"

#include <algorithm>

#include "assets/animated_texture.h"
#include "assets/pack_paths.h"
#include "assets/resource_getter.h"
#include "assets/resource_setter.h"
#include "assets/resource_setter_new.h"
#include "core/audio_manager.h"
#include "core/global.h"
#include "core/settings.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/io/files.h"
#include "engine/io/image_codec.h"
#include "engine/io/json.h"
#include "engine/io/translation.h"
#include "engine/platform/os.h"
#include "engine/scene/packed_scene.h"
#include "engine/ui/label.h"
#include "engine/ui/picture_rects.h"
#include "frontend/settings_category.h"
#include "frontend/settings_menu.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(ResourcePackContainer)
ENG_REGISTER(ResourcePackLoader)
ENG_REGISTER(PackConfigOption)
ENG_REGISTER(ResourcePackConfigMenu)

// A pack's description files are small; anything bigger is not one.
static constexpr size_t MAX_PACK_JSON_BYTES = size_t(1) << 20;
static constexpr size_t MAX_ICON_BYTES = size_t(8) << 20;
// An icon is drawn in a small box; a huge picture is refused before it is decoded.
static constexpr int MAX_ICON_DIMENSION = 512;
static constexpr int MAX_ICON_FRAMES = 256;

static const Color ENABLED_TINT(0.5, 1.0, 0.5, 1.0);
static const Color DISABLED_TINT(1.0, 1.0, 1.0, 1.0);

// The resolvers fetch everything again; the level music is rebuilt on the next frame.
static void forget_resolved_assets(bool getter_too) {
    // Toggling a pack passes true, because the list of enabled packs has changed; closing the
    // options page passes false and keeps the ResourceGetter cache.
    ResourceSetter::cache.clear();
    ResourceSetterNew::clear_cache(false);
    if (getter_too) ResourceGetter::cache.clear();
    if (AudioManager* audio = AudioManager::get()) audio->current_level_theme = "";
    if (Global* g = Global::get()) g->level_theme_changed.emit();
}

// A JSON object read from a pack file; empty with `error` set when it is missing or not one.
static Dictionary read_json_object(const std::string& path, std::string& error) {
    // Asking for one byte more than the limit tells a file of exactly 1048576 bytes, which is
    // accepted, from a longer one, without reading all of it.
    auto text = fs::read_file_head(path, MAX_PACK_JSON_BYTES + 1);
    if (!text) {
        error = path + ": cannot be read";
        return {};
    }
    if (text->size() > MAX_PACK_JSON_BYTES) {
        error = path + ": larger than " + std::to_string(MAX_PACK_JSON_BYTES) + " bytes";
        return {};
    }
    JsonParse doc = json_parse(*text);
    if (!doc.ok()) {
        error = path + ": " + doc.error;
        return {};
    }
    if (!doc.value.is(VariantType::DICTIONARY)) {
        error = path + ": not a JSON object";
        return {};
    }
    return doc.value.as_dictionary();
}

// On screen for the player, in the log for the pack's author.
static void warn(const std::string& msg) {
    if (Global* g = Global::get()) g->log_warning(msg);
    push_warning(msg);
}

// ---------------------------------------------------------------------------------------------

void ResourcePackContainer::bind(ClassBuilder<ResourcePackContainer>& b) {
    b.property("pack_name", &ResourcePackContainer::pack_name).storage = false;
    b.property("loaded", &ResourcePackContainer::loaded).storage = false;
    b.property("load_order", &ResourcePackContainer::load_order).storage = false;
    b.property("config_path", &ResourcePackContainer::config_path).storage = false;
    b.signal("open_config", &ResourcePackContainer::open_config, {"row"});
    b.method("select", &ResourcePackContainer::select);
    b.method("open_config_menu", &ResourcePackContainer::open_config_menu);
}

void ResourcePackContainer::_ready() {
    SelectableRow::_ready();
    focus_mode = FocusMode::ALL;
    // A missing key or a value that is not a string gives an empty text, so a damaged description
    // still yields a row titled with its folder name.
    auto text_of = [this](const char* key) {
        const Variant& v = pack_json.get(key);
        return v.is(VariantType::STRING) ? to_upper_utf8(v.as_string()) : std::string();
    };
    std::string name = text_of("name");
    set_text("Title", name.empty() ? to_upper_utf8(pack_name) : name);
    set_text("Description", text_of("description"));
    if (auto* picture = dynamic_cast<TextureRect*>(part("Icon"))) picture->set_texture(icon);
}

bool ResourcePackContainer::has_options() const {
    const Variant& options = config.get("options");
    return options.is(VariantType::DICTIONARY) && !options.as_dictionary().empty();
}

// Builds the new list by leaving this pack out and, when enabling, putting it first. With [A, B]
// enabled, enabling C gives [C, A, B], and disabling A then gives [C, B].
void ResourcePackContainer::select() {
    Array list = Settings::get_value("visuals", "resource_packs", Array{}).as_array();
    Array next;
    loaded = !loaded;
    if (loaded) next.push_back(pack_name);
    for (const Variant& entry : list)
        if (entry.to_string() != pack_name) next.push_back(entry);
    if (Settings* s = Settings::get()) s->set_setting("visuals", "resource_packs", next);
    // This must follow the settings change, or assets resolved again could still use the old pack
    // order.
    forget_resolved_assets(true);
    if (AudioManager* audio = AudioManager::get()) audio->play_global_sfx(loaded ? "coin" : "bump");
}

void ResourcePackContainer::animate_icon(double delta) {
    auto* animated = dynamic_cast<AnimatedTexture*>(icon.get());
    if (!animated || icon_delays.empty() || animated->get_frame_count() == 0) return;
    icon_clock_ += delta;
    // The frame index is limited to the delay list, since the two lengths are separate values.
    int frame = std::clamp(animated->get_current_frame(), 0, int(icon_delays.size()) - 1);
    // A frame without a delay shows for a tenth of a second, as browsers do.
    double shown = icon_delays[size_t(frame)] > 0.0 ? icon_delays[size_t(frame)] : 0.1;
    if (icon_clock_ >= shown) {
        // Time beyond the frame's delay is dropped and at most one frame passes per step. A 0.1
        // second frame at steps of 0.016 changes on the seventh step, at 0.112.
        icon_clock_ = 0.0;
        animated->set_current_frame((frame + 1) % animated->get_frame_count());
    }
}

void ResourcePackContainer::row_step() {
    // The state is read from the enabled list each time, because toggling one pack shifts the
    // numbers of the others. The stored order counts from 0 and is -1 for a disabled pack; the
    // label adds one, so the third pack has order 2 and shows "3".
    std::vector<std::string> enabled = packs::enabled_packs();
    auto it = std::find(enabled.begin(), enabled.end(), pack_name);
    loaded = it != enabled.end();
    load_order = loaded ? int(it - enabled.begin()) : -1;
    if (Control* order = part("LoadedOrder")) {
        order->set_visible(loaded);
        set_text("LoadedOrder", std::to_string(load_order + 1));
    }
    if (Control* bg = part("Background")) bg->self_modulate = loaded ? ENABLED_TINT : DISABLED_TINT;
    if (Control* hint = part("EditLabel")) hint->set_visible(selected && has_options());
    if (selected && !has_focus()) grab_focus();
    animate_icon(frame_delta_);
    // Everything above also runs for rows that are not selected or not visible; only the input
    // below is limited to the selected, visible one.
    if (!selected || !is_visible_in_tree()) return;
    Input& in = Input::get();
    if (in.is_action_just_pressed("ui_accept")) select();
    else if (in.is_action_just_pressed("ui_right") && has_options()) open_config_menu();
}

// ---------------------------------------------------------------------------------------------

void ResourcePackLoader::bind(ClassBuilder<ResourcePackLoader>& b) {
    b.property("container_scene", &ResourcePackLoader::container_scene);
    b.property("pack_list", &ResourcePackLoader::pack_list);
    b.method("get_resource_packs", &ResourcePackLoader::get_resource_packs);
    b.method("open_folder", &ResourcePackLoader::open_folder);
}

SettingsCategory* ResourcePackLoader::page() const { return dynamic_cast<SettingsCategory*>(get_parent()); }

void ResourcePackLoader::_ready() { get_resource_packs(); }

void ResourcePackLoader::open_folder() {
    // The folder is created first, so there is something to open before the player has installed a
    // pack.
    std::string folder = fs::user_path("resource_packs");
    fs::make_dirs(folder);
    os::open_folder(folder);
}

void ResourcePackLoader::get_resource_packs() {
    SettingsCategory* p = page();
    for (auto& ref : containers)
        if (ResourcePackContainer* row = ref.get()) {
            // Only this row's path leaves the page's options; entries that belong to other rows
            // stay. The path has to be worked out while the row is still in the tree, hence before
            // it is queued for deletion.
            if (p) {
                NodePath path = p->get_path_to(row);
                Array kept;
                for (const Variant& o : p->options)
                    if (o.as_node_path() != path) kept.push_back(o);
                p->options = kept;
            }
            // Gone at the end of the frame; hidden and out of the list already.
            row->hide();
            row->queue_free();
        }
    containers.clear();
    resource_packs.clear();
    std::string root = fs::user_path("resource_packs");
    for (const std::string& name : fs::list_dirs(root)) {
        // The folder with this reserved name sits among the packs but is not one the player can
        // toggle.
        if (name == Global::ROM_PACK_NAME) continue;
        // A folder without a description file yields null and is left out of both lists, so names
        // and rows keep matching indexes.
        if (ResourcePackContainer* row = create_container(fs::join_inside(root, name))) {
            resource_packs.push_back(name);
            containers.emplace_back(row);
        }
    }
}

// The row is filled completely before it joins the page, because its _ready reads the description,
// icon and name. Only a missing description file or an unusable row scene returns null; a broken
// JSON file is just reported, and an icon that fails to decode is left unset.
ResourcePackContainer* ResourcePackLoader::create_container(const std::string& folder) {
    std::string info_path = fs::join_inside(folder, "pack_info.json");
    if (info_path.empty() || !fs::file_exists(info_path)) return nullptr;
    auto scene = PackedScene::load(container_scene);
    std::unique_ptr<ResourcePackContainer> row = scene ? scene->instantiate_as<ResourcePackContainer>() : nullptr;
    if (!row) {
        push_error("pack page: " + container_scene + " is not a pack row scene");
        return nullptr;
    }
    std::string error;
    row->pack_json = read_json_object(info_path, error);
    // A pack with a broken description is still listed, under its folder name, so it can be
    // switched off.
    if (!error.empty()) warn(error);
    std::string config_path = fs::join_inside(folder, "config.json");
    if (fs::file_exists(config_path)) {
        error.clear();
        row->config = read_json_object(config_path, error);
        // The path is kept only for a document that was read properly. Otherwise config stays
        // empty, has_options is false and the row does not offer the options page.
        if (error.empty()) row->config_path = config_path;
        else warn(error);
    }
    std::string png = fs::join_inside(folder, "icon.png"), gif = fs::join_inside(folder, "icon.gif");
    // A still icon takes precedence: the GIF is considered only when there is no icon.png, not
    // when that file fails to decode.
    if (fs::file_exists(png)) {
        if (auto bytes = fs::read_file_head(png, MAX_ICON_BYTES)) {
            ImageResult decoded = decode_image(*bytes, MAX_ICON_DIMENSION);
            if (decoded.ok()) row->icon = Texture2D::create_from_image(std::move(decoded.image));
        }
    } else if (fs::file_exists(gif)) {
        if (auto bytes = fs::read_file_head(gif, MAX_ICON_BYTES)) {
            GifResult decoded = decode_gif_frames(*bytes, MAX_ICON_DIMENSION, MAX_ICON_FRAMES);
            if (decoded.ok() && !decoded.frames.empty()) {
                auto animated = std::make_shared<AnimatedTexture>();
                for (GifFrame& f : decoded.frames) {
                    animated->frames.push_back(Texture2D::create_from_image(std::move(f.image)));
                    // Each delay goes in beside its frame, so both lists share an index; 40
                    // milliseconds become 0.04 seconds.
                    row->icon_delays.push_back(f.delay_ms / 1000.0);
                }
                row->icon = animated;
            }
        }
    }
    // The folder name identifies the pack in the enabled list; the name in its description is only
    // shown.
    row->pack_name = packs::file_name_of(folder);
    row->set_name(row->pack_name);
    row->add_to_group("Options");

    SettingsCategory* p = page();
    // Rows go to the node pack_list names inside the page, to the page itself when that path is
    // empty, and to the loader's parent when neither is found.
    Node* list = p;
    if (p && !pack_list.is_empty()) list = p->get_node_or_null(pack_list);
    if (!list) list = get_parent();
    // The tree owns the row from here on; the returned pointer is only a reference to it.
    ResourcePackContainer* added = list->add_child(row.release());
    // The search climbs from the page and connects to the nearest SettingsMenu only, so one
    // request opens one menu.
    for (Node* n = p; n; n = n->get_parent())
        if (auto* menu = dynamic_cast<SettingsMenu*>(n)) {
            added->connect("open_config", menu, "open_pack_config_menu");
            break;
        }
    // The path can be computed only once the row has its place in the tree.
    if (p) p->options.push_back(Variant(p->get_path_to(added)));
    return added;
}

// ---------------------------------------------------------------------------------------------

void PackConfigOption::bind(ClassBuilder<PackConfigOption>& b) {
    b.property("values", &PackConfigOption::values).storage = false;
    b.property("selected_index", &PackConfigOption::selected_index).storage = false;
    b.property("config_name", &PackConfigOption::config_name).storage = false;
    b.property("is_bool", &PackConfigOption::is_bool).storage = false;
    b.signal("value_changed", &PackConfigOption::value_changed, {"row"});
}

void PackConfigOption::row_step() {
    int count = int(values.size());
    if (selected && count > 0) {
        int step = Input::get().is_action_just_pressed("ui_left")    ? -1
                   : Input::get().is_action_just_pressed("ui_right") ? 1
                                                                     : 0;
        // The choice stops at both ends instead of wrapping. With three values and index 2,
        // pressing right gives 3, which is cut back to 2, so nothing is emitted and nothing gets
        // written.
        int next = std::clamp(selected_index + step, 0, count - 1);
        if (next != selected_index) {
            selected_index = next;
            value_changed.emit(this);
        }
    }
    set_text("Title", tr(config_name) + ":");
    std::string value = count > 0 ? menu_text(values[size_t(std::clamp(selected_index, 0, count - 1))]) : "";
    // An arrow appears only on a side where another value exists; a space takes its place
    // otherwise.
    set_text("Value", std::string(selected && selected_index > 0 ? "◄" : " ") + value +
                          (selected && selected_index < count - 1 ? "►" : " "));
}

// ---------------------------------------------------------------------------------------------

void ResourcePackConfigMenu::bind(ClassBuilder<ResourcePackConfigMenu>& b) {
    b.property("option_scene", &ResourcePackConfigMenu::option_scene);
    b.property("json_path", &ResourcePackConfigMenu::json_path).storage = false;
    b.property("active", &ResourcePackConfigMenu::active).storage = false;
    b.signal("closed", &ResourcePackConfigMenu::closed);
    b.method("open", &ResourcePackConfigMenu::open);
    b.method("close", &ResourcePackConfigMenu::close);
    b.method("option_changed", &ResourcePackConfigMenu::option_changed);
}

ResourcePackConfigMenu::ResourcePackConfigMenu() { set_process(true); }

SettingsCategory* ResourcePackConfigMenu::options_page() const {
    return dynamic_cast<SettingsCategory*>(get_node_or_null(NodePath("Options")));
}

void ResourcePackConfigMenu::_ready() {
    hide();
    // The inner page has its own active flag, which is cleared so that it does not act while this
    // menu is hidden.
    if (SettingsCategory* p = options_page()) p->active = false;
}

// The rows are hidden at once because queue_free deletes them only later. Emptying the page's
// options as well keeps it from pointing at rows that are going away.
void ResourcePackConfigMenu::drop_rows() {
    for (auto& ref : rows_)
        if (PackConfigOption* row = ref.get()) {
            row->hide();
            row->queue_free();
        }
    rows_.clear();
    if (SettingsCategory* p = options_page()) p->options = Array{};
}

void ResourcePackConfigMenu::open() {
    // active turns true only a frame after opening starts, so opening_ covers that gap and a
    // second call cannot rebuild the rows meanwhile.
    if (active || opening_) return;
    start(open_task());
}

// Reads config_json as it stands at the start, so the document must be in place before open is
// called. Each member of "options" becomes one row.
Task ResourcePackConfigMenu::open_task() {
    opening_ = true;
    drop_rows();
    SettingsCategory* p = options_page();
    auto scene = PackedScene::load(option_scene);
    Dictionary options = config_json.get("options").as_dictionary();
    Dictionary value_keys = config_json.get("value_keys").as_dictionary();
    for (size_t i = 0; p && scene && i < options.size(); ++i) {
        std::unique_ptr<PackConfigOption> row = scene->instantiate_as<PackConfigOption>();
        if (!row) break;
        row->config_name = options.key_at(i).to_string();
        const Variant& value = options.value_at(i);
        if (value.is(VariantType::BOOL)) {
            row->is_bool = true;
            // The order matters: index 0 is off and 1 is on, which option_changed relies on when
            // it turns the index back into a bool.
            row->values = Array{"SETTING_OFF", "SETTING_ON"};
            row->selected_index = value.as_bool() ? 1 : 0;
        } else {
            // The choices come from the "value_keys" entry of the same name. For a value "b" and
            // the list ["a", "b", "c"] the loop below sets index 1; values are compared as text,
            // and the last match wins if the list repeats one.
            row->values = value_keys.get(options.key_at(i)).as_array();
            // A value the list does not name shows the first one until it is changed.
            row->selected_index = 0;
            for (size_t k = 0; k < row->values.size(); ++k)
                if (row->values[k].to_string() == value.to_string()) row->selected_index = int(k);
        }
        row->set_name("Option" + std::to_string(i));
        PackConfigOption* added = p->add_child(row.release());
        added->connect("value_changed", this, "option_changed");
        p->options.push_back(Variant(NodePath(added->get_name())));
        rows_.emplace_back(added);
    }
    if (!scene) push_error("pack options page: " + option_scene + " cannot be loaded");
    show();
    // The key that opened the page must not reach its first row.
    co_await next_frame();
    if (p) {
        p->active = true;
        p->can_input = true;
        // A page with no lower limit reports a negative minimum; the selection then starts at row
        // 0.
        p->selected_index = p->minimum_idx < 0 ? 0 : p->minimum_idx;
    }
    active = true;
    opening_ = false;
}

void ResourcePackConfigMenu::option_changed(Object* changed) {
    auto* row = dynamic_cast<PackConfigOption*>(changed);
    if (!row || row->values.empty()) return;
    Dictionary options = config_json.get("options").as_dictionary();
    int index = std::clamp(row->selected_index, 0, int(row->values.size()) - 1);
    // A bool is stored as a bool, not as its label, so the next opening recognises it as a switch
    // again.
    if (row->is_bool) options.set(row->config_name, index == 1);
    else options.set(row->config_name, row->values[size_t(index)]);
    config_json.set("options", options);
    // The row keeps the document for the next opening.
    if (ResourcePackContainer* source = source_row.get()) source->config = config_json;
    // Without a path the edit lives on only in the document and its row.
    if (json_path.empty()) return;
    std::string error;
    if (!fs::write_file_atomic(json_path, json_tabbed(config_json, true), &error))
        warn("cannot write " + json_path + ": " + error);
}

void ResourcePackConfigMenu::close() {
    // Edits do not clear the caches one by one; this single call on closing covers them all.
    // closed is emitted before the rows are dropped, so its listeners run while they still exist.
    forget_resolved_assets(false);
    active = false;
    closed.emit();
    drop_rows();
    hide();
    if (SettingsCategory* p = options_page()) p->active = false;
}

void ResourcePackConfigMenu::_process(double) {
    if (active && Input::get().is_action_just_pressed("ui_back")) close();
}

}  // namespace kestrin
