/*
 * Runs the screen where level files are listed, played, edited, deleted or started anew. An entry
 * emits its choice, the list passes it on, and the menu closes the list and opens the view on it.
 * The view parses the file again and stores the document in LevelEditor before it signals play or
 * edit; the menu then sets the game mode and changes scene. LevelEditor's static fields and
 * current_level_file carry the choice between these steps. Online levels take a parallel path
 * through LssBrowser and LssLevelInfo, whose search state is saved so that it can be restored.
 */
#include "editor/custom_level_menu.h"

#include <algorithm>
#include <array>

#include "assets/resource_setter.h"
#include "assets/resource_setter_new.h"
#include "core/audio_manager.h"
#include "core/global.h"
#include "editor/level_document.h"
#include "editor/level_editor.h"
#include "editor/level_settings.h"
#include "engine/io/translation.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/core/task.h"
#include "engine/input/input.h"
#include "engine/io/files.h"
#include "engine/io/image_codec.h"
#include "engine/io/resource_loader.h"
#include "engine/io/texture.h"
#include "engine/platform/os.h"
#include "engine/render/atlas_texture.h"
#include "engine/platform/trash.h"
#include "engine/scene/packed_scene.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/picture_rects.h"
#include "level/checkpoint.h"
#include "level/level.h"
#include "level/level_transition.h"

namespace kestrin {

ENG_REGISTER(CustomLevelContainer)
ENG_REGISTER(CustomLevelList)
ENG_REGISTER(CustomLevelView)
ENG_REGISTER(CustomLevelMenu)

namespace {

constexpr const char* kCustomFolder = "custom_levels";
constexpr const char* kDownloadFolder = "custom_levels/downloaded";
// 4 MiB, or 4194304 bytes; a larger thumbnail file is ignored and the theme icon is shown.
constexpr size_t kMaxThumbnailBytes = 4u << 20;


// A missing node or property is skipped silently, so a scene may leave out optional parts and
// callers can pass a lookup result without testing it.
void set_if(eng::Node* n, const char* property, const eng::Variant& v) {
    if (n && n->has_property(property)) n->set(property, v);
}

// A null parent gives null, which set_if and the casts of the callers accept.
eng::Node* child(const eng::Node* n, const char* name) {
    return n ? n->find_child(name, true, false) : nullptr;
}

// The folder a list entry may come from, as an absolute path ("" without a user folder).
std::string folder_path(const char* relative) {
    return eng::fs::safe_user_path(relative);
}

// True when path names a file directly inside one of the two level folders.
bool inside_level_folders(const std::string& path) {
    for (const char* rel : {kCustomFolder, kDownloadFolder}) {
        const std::string folder = folder_path(rel);
        // The path must be longer than the folder plus its slash; this keeps the index used below
        // in range and the name non-empty.
        if (folder.empty() || path.size() <= folder.size() + 1) continue;
        // The character after the prefix must be a slash, or a sibling such as
        // "custom_levels_old/a.lvl" would pass as being in "custom_levels".
        if (path.compare(0, folder.size(), folder) != 0 || path[folder.size()] != '/') continue;
        const std::string name = path.substr(folder.size() + 1);
        // A further slash means a deeper folder. A file in "custom_levels/downloaded" therefore
        // fails against the first folder and is accepted on the second pass. The rebuilt path must
        // equal the given one exactly.
        if (name.find('/') == std::string::npos && name != "." && name != ".." &&
            eng::fs::join_inside(folder, name) == path)
            return true;
    }
    return false;
}

// Shows entry idx of an option row (rows of the menus keep their entries in "values").
void set_row_index(eng::Node* row, int idx) {
    // The inner max keeps the upper bound at 0 for a row without items, since clamp needs its low
    // bound not to exceed its high one.
    if (auto* o = dynamic_cast<eng::OptionButton*>(row))
        o->select(std::clamp(idx, 0, std::max(0, o->get_item_count() - 1)));
    else if (row && row->has_property("selected_index"))
        row->set("selected_index", std::max(idx, 0));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CustomLevelContainer

void CustomLevelContainer::bind(eng::ClassBuilder<CustomLevelContainer>& b) {
    b.property("level_name", &CustomLevelContainer::level_name);
    b.property("level_author", &CustomLevelContainer::level_author);
    b.property("level_desc", &CustomLevelContainer::level_desc);
    b.property("level_theme", &CustomLevelContainer::level_theme);
    b.property("level_time", &CustomLevelContainer::level_time);
    b.property("game_style", &CustomLevelContainer::game_style);
    b.property("difficulty", &CustomLevelContainer::difficulty);
    b.property("file_path", &CustomLevelContainer::file_path);
    b.property("is_downloaded", &CustomLevelContainer::is_downloaded);
    b.property("level_id", &CustomLevelContainer::level_id);
    b.property("idx", &CustomLevelContainer::idx);
    b.signal("selected", &CustomLevelContainer::selected, {"container"});
    b.method("update_visuals", &CustomLevelContainer::update_visuals);
}

// Turns a theme name into the pixel corner of its 32x32 cell. "Autumn" is entry 9, so column 4 and
// row 1 give (128, 32). "Bonus" lies below the four rows of the table, and an unknown name falls
// back to the first cell.
eng::Vector2i CustomLevelContainer::theme_cell(const std::string& theme) {
    // The sheet's order: five themes to a row.
    static const std::array<const char*, 20> order = {
        "Overworld", "Underground", "Desert",    "Snow",        "Jungle",
        "Beach",     "Garden",      "Mountain",  "Skyland",     "Autumn",
        "Pipeland",  "Space",       "Underwater", "Volcano",    "GhostHouse",
        "Castle",    "CastleWater", "",          "Mystery",     "Airship"};
    if (theme == "Bonus") return {0, 128};
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i][0] != '\0' && theme == order[i]) return {int(i % 5) * 32, int(i / 5) * 32};
    return {0, 0};
}

// Offsets step by 16, the height of the region that update_visuals cuts from the badge sheet.
int CustomLevelContainer::campaign_badge_y(const std::string& campaign) {
    if (campaign == "KTRVX") return 16;
    if (campaign == "KTRQ") return 32;
    return 0;  // KTR1, and the fourth campaign shares the first one's badge
}

// Stars up to and including the difficulty share one look and the later ones use the region at 32.
// Difficulty 2 gives 8 for stars 0 to 2 and 32 from star 3 on; difficulty 0 still gives star 0 the
// region at 0.
int CustomLevelContainer::star_region_x(int star, int d) {
    static constexpr std::array<int, 5> looks = {0, 8, 8, 16, 24};
    d = std::clamp(d, 0, 4);
    return star > d ? 32 : looks[size_t(d)];
}

// Fills the entry from its file. Path and origin are stored before parsing, so an entry that fails
// to load still knows which file it stands for and can be deleted from the view.
bool CustomLevelContainer::read_from(const std::string& path, bool downloaded) {
    file_path = path;
    is_downloaded = downloaded;
    // Without a slash find_last_of returns npos, and npos + 1 wraps to 0, so the whole path is
    // taken as the name.
    const std::string file = path.substr(path.find_last_of('/') + 1);
    if (downloaded) {
        // "abc.lvl" gives the id "abc", which update_visuals uses to find "abc.png" among the
        // thumbnails.
        const size_t at = file.find(".lvl");
        level_id = file.substr(0, at);
    }
    const LevelFileParse parsed = read_level_file(path);
    if (!parsed.ok()) {
        // A non-empty load_error is what marks an entry as unreadable elsewhere, so an empty
        // parser message is replaced by a text of its own.
        load_error = parsed.error.empty() ? "cannot read " + file : parsed.error;
        level_name = file;
        return false;
    }
    const LevelInfo info = read_level_info(parsed.document);
    level_name = info.name;
    level_author = info.author;
    level_desc = info.description;
    difficulty = info.difficulty;
    // Sublevel 0's settings: theme, time of day and campaign, read through the bounded reader.
    LevelData data;
    const eng::Dictionary& doc = parsed.document.as_dictionary();
    const eng::Variant levels = doc.get("Levels", eng::Variant());
    // The type is tested at each level because the file's content is arbitrary; wherever the shape
    // does not match, data keeps its defaults and the entry still loads.
    if (levels.is(eng::VariantType::ARRAY) && !levels.as_array().empty()) {
        const eng::Variant first = levels.as_array()[0];
        if (first.is(eng::VariantType::DICTIONARY)) {
            const eng::Variant d = first.as_dictionary().get("Data", eng::Variant());
            if (d.is(eng::VariantType::STRING)) apply_data_string(d.as_string(), data, file);
        }
    }
    // The numbers come from the file and index fixed tables, so they are clamped first: a theme of
    // -3 uses entry 0 and one past the end uses the last.
    level_theme = std::string(kLevelThemes[size_t(std::clamp(data.theme, 0, int(kLevelThemes.size()) - 1))]);
    level_time = std::clamp(data.time_of_day, 0, 1);
    game_style = std::string(kCampaigns[size_t(std::clamp(data.campaign, 0, int(kCampaigns.size()) - 1))]);
    // Cleared at the end so that an entry read again after a failure no longer counts as
    // unreadable.
    load_error.clear();
    return true;
}

std::string CustomLevelContainer::shown_name() const {
    return level_name.empty() ? eng::tr("UNNAMED_LEVEL") : level_name;
}

std::string CustomLevelContainer::shown_author() const {
    if (!load_error.empty()) return "UNREADABLE LEVEL";
    return eng::tr("BY") + " " + (level_author.empty() ? eng::tr("PLAYER") : level_author);
}

void CustomLevelContainer::_ready() {
    update_visuals();
    set_process(true);
}

// Brings the child pictures and labels in line with the fields. It can be called repeatedly, and
// must be called again after a field changes, as CustomLevelView::open does once it has copied an
// entry.
void CustomLevelContainer::update_visuals() {
    eng::Node* thumb = child(this, "Thumbnail");
    eng::Node* icon = child(this, "LevelIcon");
    bool thumb_shown = false;
    if (is_downloaded && !level_id.empty()) {
        // A thumbnail that is already set is reused, so the file is not read and decoded again on
        // a later call or for a copied entry.
        if (!thumbnail) {
            const std::string folder = folder_path("custom_levels/downloaded/thumbnails");
            const std::string png = folder.empty() ? "" : eng::fs::join_inside(folder, level_id + ".png");
            if (!png.empty() && eng::fs::file_exists(png)) {
                // One byte more than the limit is requested: a result of 4194305 bytes shows that
                // the file is too large, while a file of exactly the limit still passes.
                if (auto bytes = eng::fs::read_file_head(png, kMaxThumbnailBytes + 1);
                    bytes && bytes->size() <= kMaxThumbnailBytes) {
                    eng::ImageResult img = eng::decode_image(*bytes, kMaxThumbnailSide);
                    if (img.ok())
                        thumbnail = std::make_shared<eng::Texture2D>(std::move(img.image));
                    else
                        eng::push_warning("CustomLevelContainer: thumbnail " + png + ": " + img.error);
                }
            }
        }
        // A failed load leaves thumbnail null, the cast gives null too, and the theme icon stays
        // visible in its place.
        if (auto tex = std::dynamic_pointer_cast<eng::Texture2D>(thumbnail)) {
            if (auto* rect = dynamic_cast<eng::TextureRect*>(thumb)) rect->set_texture(tex);
            thumb_shown = true;
        }
    }
    // These two lines use opposite values, so the thumbnail and the icon are not shown together.
    set_if(thumb, "visible", thumb_shown);
    set_if(icon, "visible", !thumb_shown);
    if (icon) {
        const eng::Vector2i cell = theme_cell(level_theme);
        icon->set_meta("icon_sheet", eng::Variant(level_time == 1 ? "night" : "day"));
        show_cell(icon, ICON_TEXTURES[level_time == 1 ? 1 : 0], eng::Rect2(float(cell.x), float(cell.y), 32, 32));
        icon->set_meta("icon_cell", eng::Variant(cell));
    }
    // A level's name and author are the player's words, never translation keys.
    for (const char* part : {"LevelName", "LevelAuthor"}) set_if(child(this, part), "auto_translate", false);
    set_if(child(this, "LevelName"), "text", shown_name());
    set_if(child(this, "LevelAuthor"), "text", shown_author());
    if (eng::Node* badge = child(this, "CampaignIcon"))
        show_cell(badge, CAMPAIGN_BADGES, eng::Rect2(0, float(campaign_badge_y(game_style)), 42, 16));
    if (eng::Node* stars = child(this, "DifficultyStars")) {
        // The star number is the position among the children, so their order in the scene decides
        // which ones light up.
        int i = 0;
        for (eng::Node* star : stars->get_children()) {
            const int x = star_region_x(i++, difficulty);
            star->set_meta("star_x", eng::Variant(x));
            show_cell(star, DIFFICULTY_STARS, eng::Rect2(float(x), 0, 8, 8));
        }
    }
}

// Shows one region of a sheet in a picture. Nodes that are not a TextureRect are left alone, and
// without a sheet the picture's texture is cleared.
void CustomLevelContainer::show_cell(eng::Node* picture, const std::string& sheet_path, const eng::Rect2& cell) {
    auto* rect = dynamic_cast<eng::TextureRect*>(picture);
    if (!rect) return;
    eng::Ref<eng::Texture2D> sheet;
    if (eng::ResourceLoader::exists(sheet_path)) sheet = eng::ResourceLoader::load_as<eng::Texture2D>(sheet_path);
    // A texture returned by ResourceSetter takes precedence; if it returns nothing usable, the
    // sheet loaded above stays.
    if (auto from_pack = std::dynamic_pointer_cast<eng::Texture2D>(ResourceSetter::get_resource(sheet))) sheet = from_pack;
    rect->set_texture(sheet ? eng::Ref<eng::Texture2D>(std::make_shared<eng::AtlasTexture>(sheet, cell)) : nullptr);
}

void CustomLevelContainer::_process(double) {
    // Only the focused entry answers the confirm key.
    if (has_focus() && is_visible_in_tree() && eng::Input::get().is_action_just_pressed("ui_accept"))
        selected.emit(this);
}

// ---------------------------------------------------------------------------------------------
// CustomLevelList

void CustomLevelList::bind(eng::ClassBuilder<CustomLevelList>& b) {
    b.property("selected_lvl_idx", &CustomLevelList::selected_lvl_idx);
    b.signal("level_selected", &CustomLevelList::level_selected, {"container"});
    b.signal("closed", &CustomLevelList::closed);
    b.method("open", &CustomLevelList::open, {true});
    b.method("close", &CustomLevelList::close);
    b.method("refresh", &CustomLevelList::refresh);
    b.method("open_folder", &CustomLevelList::open_folder);
}

eng::Node* CustomLevelList::holder() const {
    return get_node_or_null(eng::NodePath("LevelContainers"));
}

// Rebuilds the entries from the files on disk. Pointers to earlier entries are invalid afterwards,
// which is why the view copies an entry's fields and does not keep the entry.
void CustomLevelList::refresh() {
    eng::Node* box = holder();
    if (!box) {
        eng::push_error("CustomLevelList: no \"LevelContainers\" child");
        return;
    }
    eng::Node* notice = box->get_node_or_null(eng::NodePath("Label"));
    // The notice is shown first and hidden once an entry is added, so it stays up when both
    // folders yield nothing.
    set_if(notice, "visible", true);
    // The old entries go before new ones are added, so the child positions open() checks
    // afterwards belong to the new list.
    for (auto& c : containers)
        if (c) c->free();
    containers.clear();
    auto entry_scene = eng::PackedScene::load(kEntryScene);
    int listed = 0;
    for (const char* rel : {kCustomFolder, kDownloadFolder}) {
        const std::string folder = folder_path(rel);
        if (folder.empty()) continue;
        const bool downloaded = std::string(rel) == kDownloadFolder;
        int idx = 0;
        for (const eng::fs::DirEntry& e : eng::fs::list_dir(folder)) {
            if (e.is_dir || e.name.find(".lvl") == std::string::npos) continue;
            // The count runs over both folders together. The break leaves just the current folder,
            // so a following folder with level files reaches this test again and logs its own
            // warning.
            if (listed >= kMaxListedLevels) {
                eng::push_warning("CustomLevelList: more than " + std::to_string(kMaxListedLevels) +
                                  " levels; the rest of " + folder + " is not listed");
                break;
            }
            const std::string path = eng::fs::join_inside(folder, e.name);
            if (path.empty()) continue;
            std::unique_ptr<eng::Node> made;
            if (entry_scene) made = entry_scene->instantiate();
            // A scene that is missing or has another root type is replaced by a bare entry, so the
            // static_cast below holds.
            if (!dynamic_cast<CustomLevelContainer*>(made.get())) made = std::make_unique<CustomLevelContainer>();
            auto* entry = static_cast<CustomLevelContainer*>(made.get());
            // An unreadable file is logged but still listed, so the player can see it and delete
            // it.
            if (!entry->read_from(path, downloaded)) {
                eng::push_warning("CustomLevelList: " + entry->load_error);
                if (Global* g = Global::get()) g->log_error("Level file " + e.name + " cannot be read");
            }
            // Counts from 0 again in the second folder, so it is not a position in the whole list.
            entry->idx = idx++;
            entry->selected.connect(this, &CustomLevelList::container_selected);
            // The box takes over the node here; entry stays usable as a plain pointer for the line
            // below.
            box->add_child(made.release());
            containers.emplace_back(entry);
            set_if(notice, "visible", false);
            ++listed;
        }
    }
}

// The signal goes out first and the index is read afterwards, so a handler must not free the
// entry. The menu's handler just hides the list. The index is the position among all children of
// the holder: with the notice as child 0, the first level has index 1.
void CustomLevelList::container_selected(CustomLevelContainer* entry) {
    level_selected.emit(entry);
    selected_lvl_idx = entry ? entry->get_index() : -1;
}

// Entries that no longer exist are skipped; with none left the focus goes to the top button, so
// keyboard and gamepad users keep a starting point.
void CustomLevelList::focus_first_or_top() {
    for (auto& c : containers)
        if (c) {
            c->grab_focus();
            return;
        }
    if (auto* top = dynamic_cast<eng::Control*>(find_child("TopButton", true, false))) top->grab_focus();
}

void CustomLevelList::open(bool) {
    show();
    refresh();
    eng::Node* box = holder();
    // The list was just rebuilt and may be shorter than when the index was stored, so the index is
    // checked against the present child count.
    auto* target = box && selected_lvl_idx >= 0 && selected_lvl_idx < box->get_child_count()
                       ? dynamic_cast<eng::Control*>(box->get_child(selected_lvl_idx))
                       : nullptr;
    // The visibility test also keeps the focus off the hidden notice, which is a child of the same
    // holder.
    if (target && target->is_visible())
        target->grab_focus();
    else if (auto* top = dynamic_cast<eng::Control*>(find_child("TopButton", true, false)))
        top->grab_focus();
    watching_ = true;
    // Skips one frame of input: the first _process lowers this to 0 and returns, and the next one
    // starts to read "ui_back". The press that opened the list is thus not read in that first
    // frame as a wish to leave.
    watch_delay_ = 1;
    set_process(true);
}

void CustomLevelList::close() {
    hide();
    // Stops the "ui_back" check in _process, which would otherwise keep running on the hidden list
    // and emit closed.
    watching_ = false;
}

void CustomLevelList::open_folder() {
    const std::string folder = folder_path(kCustomFolder);
    if (folder.empty()) return;
    // Creates the folder before the system is asked to show it, as it may not exist before the
    // first level is saved.
    eng::fs::make_dirs(folder);
    eng::os::open_folder(folder);
}

void CustomLevelList::_process(double) {
    if (!watching_) return;
    if (watch_delay_ > 0) {
        --watch_delay_;
        return;
    }
    if (eng::Input::get().is_action_just_pressed("ui_back")) closed.emit();
}

// ---------------------------------------------------------------------------------------------
// CustomLevelView

void CustomLevelView::bind(eng::ClassBuilder<CustomLevelView>& b) {
    b.property("file_path", &CustomLevelView::file_path);
    b.property("active", &CustomLevelView::active);
    b.signal("closed", &CustomLevelView::closed);
    b.signal("level_play", &CustomLevelView::level_play);
    b.signal("level_edit", &CustomLevelView::level_edit);
    b.method("open", &CustomLevelView::open);
    b.method("reopen", &CustomLevelView::reopen);
    b.method("close", &CustomLevelView::close);
    b.method("level_selected", &CustomLevelView::level_selected);
    b.method("level_edited", &CustomLevelView::level_edited);
}

// Shows an entry and publishes it for the steps that follow. Values are copied into the view's own
// SelectedLevel, because the list frees its entries on the next refresh.
void CustomLevelView::open(CustomLevelContainer* entry) {
    if (!entry) return;
    if (auto* shown = dynamic_cast<CustomLevelContainer*>(child(this, "SelectedLevel"))) {
        shown->level_name = entry->level_name;
        shown->level_author = entry->level_author;
        shown->level_theme = entry->level_theme;
        shown->game_style = entry->game_style;
        shown->level_time = entry->level_time;
        shown->difficulty = entry->difficulty;
        shown->is_downloaded = entry->is_downloaded;
        shown->level_id = entry->level_id;
        shown->thumbnail = entry->thumbnail;
        shown->load_error = entry->load_error;
        shown->update_visuals();
    }
    LevelEditor::level_name = entry->level_name;
    LevelEditor::level_author = entry->level_author;
    LevelEditor::level_desc = entry->level_desc;
    LevelEditor::difficulty = entry->difficulty;
    // delete_level takes its target from here, while load_document uses the view's own file_path;
    // both must name the same file.
    CustomLevelMenu::current_level_file = entry->file_path;
    file_path = entry->file_path;
    // For an unreadable file the reason takes the place of the description.
    set_if(child(this, "Description"), "text", entry->load_error.empty() ? entry->level_desc : entry->load_error);
    // An unreadable file can still be deleted, but not played or edited.
    for (const char* b : {"Play", "Edit"})
        set_if(child(this, b), "disabled", !entry->load_error.empty());
    show();
    // Focus and "ui_back" wait for the next physics step, which keeps them apart from the press
    // that opened the view.
    activate_in_ = 1;
    set_physics_process(true);
}

void CustomLevelView::reopen() {
    show();
    activate_in_ = 1;
    set_physics_process(true);
}

void CustomLevelView::close() {
    hide();
    active = false;
}

// Parses the file afresh instead of relying on what the list read, so a file changed or removed in
// between is noticed. On failure the reason is shown and LevelEditor::level_file keeps its
// previous document.
bool CustomLevelView::load_document() {
    const LevelFileParse parsed = read_level_file(file_path);
    if (!parsed.ok()) {
        set_if(child(this, "Description"), "text", parsed.error);
        if (Global* g = Global::get()) g->log_error(parsed.error);
        return false;
    }
    LevelEditor::level_file = parsed.document;
    return true;
}

// The document must be in LevelEditor before level_play goes out, since the handler may start the
// scene change at once. Clearing active then stops "ui_back" from closing the view behind the
// character choice.
bool CustomLevelView::level_selected() {
    if (!load_document()) return false;
    level_play.emit();
    active = false;
    return true;
}

bool CustomLevelView::level_edited() {
    if (!load_document()) return false;
    level_edit.emit();
    return true;
}

void CustomLevelView::_physics_process(double) {
    // With activate_in_ at 1 this step lowers it to 0, activates the view and returns, so
    // "ui_back" is first read one step later.
    if (activate_in_ > 0 && --activate_in_ == 0) {
        active = true;
        if (auto* play = dynamic_cast<eng::Control*>(child(this, "Play"))) play->grab_focus();
        return;
    }
    if (active && eng::Input::get().is_action_just_pressed("ui_back")) {
        // The menu's handler for closed already calls close(); the second call merely repeats
        // hiding and clearing active, and it covers a view with no handler connected.
        closed.emit();
        close();
    }
}

// ---------------------------------------------------------------------------------------------
// CustomLevelMenu

void CustomLevelMenu::bind(eng::ClassBuilder<CustomLevelMenu>& b) {
    b.method("new_level", &CustomLevelMenu::new_level);
    b.method("edit_level", &CustomLevelMenu::edit_level);
    b.method("play_level", &CustomLevelMenu::play_level);
    b.method("delete_level", &CustomLevelMenu::delete_level);
    b.method("go_back_to_list", &CustomLevelMenu::go_back_to_list);
    b.method("back_to_title_screen", &CustomLevelMenu::back_to_title_screen);
    b.method("open_lss_browser", &CustomLevelMenu::open_lss_browser);
    b.method("show_lss_level_info", &CustomLevelMenu::show_lss_level_info);
    b.method("online_play", &CustomLevelMenu::online_play);
    b.method("lss_level_played", &CustomLevelMenu::lss_level_played);
    b.method("clear_saved_stuff", &CustomLevelMenu::clear_saved_stuff);
    b.method("character_chosen", &CustomLevelMenu::character_chosen);
}

// Looked up by name at each call and null when absent or of another type, so callers test the
// result.
CustomLevelList* CustomLevelMenu::list() const {
    return dynamic_cast<CustomLevelList*>(find_child("LocalList", true, true));
}

CustomLevelView* CustomLevelMenu::view() const {
    return dynamic_cast<CustomLevelView*>(find_child("LevelView", true, true));
}

// Puts shared game state back to a known start before any level is chosen: caches, checkpoints,
// world and level numbers, campaign and music. The panels are wired up afterwards.
void CustomLevelMenu::_ready() {
    has_entered = true;
    ResourceSetterNew::clear_cache(true);
    ResourceSetter::cache.clear();
    Global* g = Global::get();
    // The HUD belongs to Global and outlives this scene, so _exit_tree has to show it again.
    if (g)
        if (eng::Node* hud = g->find_child("GameHUD", false, false)) set_if(hud, "visible", false);
    Checkpoint::passed_checkpoints.clear();
    if (g) {
        g->world_num = 1;
        g->level_num = 1;
        g->reset_values();
        g->current_campaign = "KTR1";
        g->second_quest = false;
    }
    Checkpoint::sublevel_id = 0;
    if (AudioManager* a = AudioManager::get()) a->stop_all_music();
    if (CustomLevelList* l = list()) {
        // Connected before open() so that no signal from the list is missed. The handler looks the
        // panels up again when it runs and does not hold pointers to them.
        l->level_selected.connect(this, [this](CustomLevelContainer* entry) {
            if (CustomLevelList* l2 = list()) l2->close();
            if (CustomLevelView* v = view()) v->open(entry);
        });
        l->closed.connect(this, [this]() { back_to_title_screen(); });
        l->open();
    }
    if (CustomLevelView* v = view()) {
        v->hide();
        v->closed.connect(this, [this]() { go_back_to_list(); });
        v->level_play.connect(this, [this]() { play_level(); });
        v->level_edit.connect(this, [this]() { edit_level(); });
    }
    if (LssBrowser* b = browser()) {
        b->hide();
        b->level_selected.connect(this, &CustomLevelMenu::show_lss_level_info);
        // Closing steps back one panel at a time: from the level info to the browser, and from the
        // browser to the local list.
        b->closed.connect(this, [this]() {
            if (CustomLevelList* l = list()) l->open();
        });
    }
    if (LssLevelInfo* o = online_view()) {
        o->hide();
        o->closed.connect(this, [this]() {
            if (LssBrowser* b = browser()) b->open(false);
        });
        o->level_play.connect(this, &CustomLevelMenu::online_play);
    }
    // Set by lss_level_played and emptied by clear_saved_stuff, so this branch runs when the
    // player comes back from an online level and not on a plain visit.
    if (last_played_container) start(restore_online_state());
}

LssBrowser* CustomLevelMenu::browser() const {
    return dynamic_cast<LssBrowser*>(find_child("LssBrowser", true, true));
}

LssLevelInfo* CustomLevelMenu::online_view() const {
    return dynamic_cast<LssLevelInfo*>(find_child("LssLevelInfo", true, true));
}

// Rebuilds the online panels as they were when the level was started. It spans two frames and
// starts by waiting for one, so _ready has finished before the panels change.
eng::Task CustomLevelMenu::restore_online_state() {
    co_await eng::next_frame();
    LssBrowser* b = browser();
    LssLevelInfo* o = online_view();
    if (!b || !o || !last_played_container) co_return;
    b->setup_page_numbers();
    const auto [page, filter, order] = saved_search_values;
    // Pages count from 1 and rows from 0: a saved page 3 sets page_number 3 and selects row 2. The
    // unsaved value -1 is clamped to page 1.
    b->page_number = std::clamp(page, 1, kMaxPages);
    set_row_index(b->find_child("Page", true, false), b->page_number - 1);
    b->filter = std::clamp(filter, 0, 3);
    set_row_index(b->find_child("Sort", true, false), b->filter);
    // The values 1 and -1 are kept and anything else becomes 0, while the row has two positions: 1
    // for order 1 and 0 for the rest.
    b->order = order == 1 ? 1 : order == -1 ? -1 : 0;
    set_row_index(b->find_child("Order", true, false), order == 1 ? 1 : 0);
    if (CustomLevelList* l = list()) l->close();
    o->open(*last_played_container);
    co_await eng::next_frame();
    // A frame has passed, so the browser is looked up again before b is used.
    if (!browser()) co_return;
    // The browser fetches its page while the level info is in front, so the results can be there
    // when the player steps back.
    b->grab_levels();
    b->hide();
}

// Works by signal and method name, so it does not depend on the chooser's class. A scene without a
// fitting chooser goes straight on to the level.
void CustomLevelMenu::open_character_choice(const char* name) {
    eng::Node* select = find_child(name, true, true);
    if (select && select->has_signal("selected") && select->has_method("open")) {
        // Drops this menu's earlier connection first; otherwise opening the chooser twice would
        // run character_chosen twice for one choice.
        if (eng::SignalBase* sig = select->get_signal("selected")) sig->disconnect_target(get_instance_id());
        select->connect("selected", this, "character_chosen");
        select->call("open");
    } else {
        character_chosen();
    }
}

void CustomLevelMenu::open_lss_browser() {
    if (CustomLevelList* l = list()) l->close();
    if (LssBrowser* b = browser()) {
        b->open();
    } else {
        eng::push_warning("CustomLevelMenu: the scene has no online level list (LssBrowser)");
        // The local list was closed above, so it is opened again or the player would face an empty
        // screen.
        if (CustomLevelList* l = list()) l->open();
    }
}

void CustomLevelMenu::show_lss_level_info(OnlineLevelContainer* entry) {
    LssLevelInfo* o = online_view();
    // Checked before anything changes, so a failed call leaves the browser visible and LevelEditor
    // untouched.
    if (!entry || !o) return;
    LevelEditor::level_name = entry->level_name;
    LevelEditor::level_author = entry->level_author;
    if (LssBrowser* b = browser()) b->hide();
    o->open(entry->entry(), entry->level_thumbnail);
}

// Saves the level together with page, filter and order, which restore_online_state reads back.
// Without a browser the earlier search values stay as they are.
void CustomLevelMenu::lss_level_played() {
    LssLevelInfo* o = online_view();
    if (!o) return;
    last_played_container = o->container_to_play;
    level_id = o->container_to_play.id;
    if (LssBrowser* b = browser()) saved_search_values = {b->page_number, b->filter, b->order};
}

void CustomLevelMenu::online_play() {
    // Must come before the character choice, because without a chooser that call starts the scene
    // change immediately.
    lss_level_played();
    if (Global* g = Global::get()) g->current_game_mode = Global::CUSTOM_LEVEL;
    LevelEditor::load_play = true;
    open_character_choice("LSSCharacterSelect");
}

void CustomLevelMenu::_exit_tree() {
    if (Global* g = Global::get())
        if (eng::Node* hud = g->find_child("GameHUD", false, false)) set_if(hud, "visible", true);
}

void CustomLevelMenu::new_level() {
    if (Global* g = Global::get()) g->current_game_mode = Global::LEVEL_EDITOR;
    LevelEditor::load_play = false;
    // Opening a level in the view fills these fields, so they are emptied here or the new level
    // would carry the name, author and description of the last one viewed.
    LevelEditor::level_name.clear();
    LevelEditor::level_author.clear();
    LevelEditor::level_desc.clear();
    LevelEditor::difficulty = 0;
    LevelEditor::level_file = new_level_document();
    if (Global* g = Global::get()) g->transition_to_scene("Scenes/Levels/LevelEditor");
}

// Expects LevelEditor::level_file to be filled already, which level_edited does before it emits.
// Clearing the online state keeps the next visit from jumping back to an online level.
void CustomLevelMenu::edit_level() {
    clear_saved_stuff();
    if (Global* g = Global::get()) g->current_game_mode = Global::LEVEL_EDITOR;
    LevelEditor::load_play = false;
    if (Global* g = Global::get()) g->transition_to_scene("Scenes/Levels/LevelEditor");
}

void CustomLevelMenu::play_level() {
    if (Global* g = Global::get()) g->current_game_mode = Global::CUSTOM_LEVEL;
    // Playing and editing load the same LevelEditor scene; this flag tells them apart and must be
    // set before the transition.
    LevelEditor::load_play = true;
    open_character_choice("CharacterSelect");
}

void CustomLevelMenu::character_chosen() {
    // The scene entered next is the transition screen, so the real destination is stored before it
    // is started.
    LevelTransition::level_to_transition_to = "Scenes/Levels/LevelEditor";
    if (Global* g = Global::get()) g->transition_to_scene("Scenes/Levels/LevelTransition");
}

// Moves the viewed file to the system's trash and returns whether that worked. The path must name
// a file directly inside one of the two level folders, or nothing is touched.
bool CustomLevelMenu::delete_level() {
    bool deleted = false;
    if (!inside_level_folders(current_level_file)) {
        eng::push_error("CustomLevelMenu: refusing to delete " +
                        (current_level_file.empty() ? std::string("(no file)") : current_level_file) +
                        ": not a level file of custom_levels");
    } else {
        const eng::os::TrashResult r = eng::os::move_to_trash(current_level_file);
        deleted = r.ok;
        if (!r.ok) {
            eng::push_error("CustomLevelMenu: cannot delete " + current_level_file + ": " + r.error);
            if (Global* g = Global::get()) g->log_error("Level file could not be deleted");
        }
    }
    // Emptied after a failure as well, so a repeated call is refused by the folder check until
    // another level is opened.
    current_level_file.clear();
    go_back_to_list();
    if (CustomLevelList* l = list()) {
        // The list still holds an entry for the removed file, and closing the view took the
        // focused button off the screen, so the entries are rebuilt and the focus is set anew.
        l->refresh();
        l->focus_first_or_top();
    }
    return deleted;
}

// Showing the list does not read the folders again; a caller that changed files refreshes it, as
// delete_level does.
void CustomLevelMenu::go_back_to_list() {
    if (CustomLevelList* l = list()) l->show();
    if (CustomLevelView* v = view()) v->close();
}

void CustomLevelMenu::back_to_title_screen() {
    clear_saved_stuff();
    Global* g = Global::get();
    if (!g) return;
    // A transition already under way is allowed to end first, and the title screen is requested
    // after it.
    if (g->transitioning_scene) {
        start(title_after_transition());
        return;
    }
    g->transition_to_scene("Scenes/Levels/TitleScreen");
}

eng::Task CustomLevelMenu::title_after_transition() {
    if (Global* g = Global::get()) co_await eng::signal_of(g->transition_finished);
    // Global is fetched again because the wait may span many frames.
    if (Global* g = Global::get()) g->transition_to_scene("Scenes/Levels/TitleScreen");
}

// Forgets the online visit. The empty last_played_container is what makes _ready skip the restore;
// the -1 values mean that no search is saved.
void CustomLevelMenu::clear_saved_stuff() {
    last_played_container.reset();
    LssLevelInfo::saved_stuff.reset();
    saved_search_values = {-1, -1, -1};
    LssBrowser::number_of_pages = -1;
    level_id.clear();
}

}  // namespace kestrin
