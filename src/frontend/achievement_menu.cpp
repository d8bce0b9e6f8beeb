/*
 * Lists the achievements on a screen, works out how far locked ones have come from the campaign
 * saves, and announces new ones in a popup. One index ties everything together: it picks the
 * character in the achievement string, the name, the description, the icon cell and the calculator
 * node. The screen fills in a row's fields and then adds it to the tree, where the row lays itself
 * out from them. The static unlocked_achievements holds what the player has already seen; opening
 * the screen brings it up to date, and new_achievements compares against it.
 */
#include "level/game_hud.h"
#include "frontend/achievement_menu.h"

#include "core/save_manager.h"

#include <algorithm>

#include "assets/resource_setter.h"
#include "core/global.h"
#include "frontend/challenge_mode_handler.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/io/translation.h"
#include "engine/render/animation_player.h"
#include "engine/render/atlas_texture.h"
#include "engine/scene/packed_scene.h"
#include "engine/ui/label.h"
#include "engine/ui/picture_rects.h"
#include "engine/ui/range.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(AchievementMenu)
ENG_REGISTER(AchievementContainer)
ENG_REGISTER(AchievementProgressCalculator)
ENG_REGISTER(SaveTextCounter)
ENG_REGISTER(ChallengeLevelCounter)
ENG_REGISTER(AchievementPopup)

// The key stems, in achievement order: the name is "TITLE_" and the description "DESC_" before it.
static const std::array<const char*, AchievementMenu::COUNT>& key_stems() {
    // A stem's position is its achievement's index, so inserting or reordering here would give
    // other achievements the wrong texts. The list has to fill all COUNT places: a place left over
    // would be a null pointer, which cannot be joined to the prefix.
    static const std::array<const char*, AchievementMenu::COUNT> s = {
        "KTR1_CLEAR",       "KTRVX_CLEAR",       "KTRQ_CLEAR",       "KTRNOX_CLEAR",  "KTR1_CHALLENGE",
        "KTRVX_CHALLENGE",  "KTRQ_CHALLENGE",    "KTR1_WISPEL",      "KTRVX_WISPEL",  "KTRQ_WISPEL",
        "KTR1_GOLD_WISPEL", "KTRVX_GOLD_WISPEL", "KTRQ_GOLD_WISPEL", "KTR1_BRONZE",   "KTRVX_BRONZE",
        "KTRQ_BRONZE",      "KTR1_SILVER",       "KTRVX_SILVER",     "KTRQ_SILVER",   "KTR1_GOLD",
        "KTRVX_GOLD",       "KTRQ_GOLD",         "KTR1_RUN",         "KTRVX_RUN",     "KTRQ_RUN",
        "NOX_PRANK",        "KTRVX_WORLD9",      "COMPLETION"};
    return s;
}

const std::array<std::string, AchievementMenu::COUNT>& AchievementMenu::ACHIEVEMENT_NAMES() {
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    // Index 0 gives "TITLE_KTR1_CLEAR".
    static const auto names = [] {
        std::array<std::string, COUNT> a;
        for (size_t i = 0; i < a.size(); ++i) a[i] = std::string("TITLE_") + key_stems()[i];
        return a;
    }();
    return names;
}

const std::array<std::string, AchievementMenu::COUNT>& AchievementMenu::ACHIEVEMENT_DESCS() {
    static const auto descs = [] {
        std::array<std::string, COUNT> a;
        for (size_t i = 0; i < a.size(); ++i) a[i] = std::string("DESC_") + key_stems()[i];
        return a;
    }();
    return descs;
}

const std::array<Vector2i, AchievementMenu::COUNT>& AchievementMenu::ICON_RECTS() {
    // Cells are column first, then row: {2, 1} is cut at x 64, y 32 by icon_region. No achievement
    // uses {3, 3}, which is LOCKED_ICON.
    static const std::array<Vector2i, COUNT> cells = {{
        {0, 0}, {1, 0}, {2, 0}, {3, 0},          // campaigns beaten
        {0, 1}, {1, 1}, {2, 1},                  // challenges
        {0, 2}, {1, 2}, {2, 2},                  // races
        {0, 3}, {1, 3}, {2, 3},                  // races in gold
        {0, 4}, {1, 4}, {2, 4},                  // bronze
        {0, 5}, {1, 5}, {2, 5},                  // silver
        {0, 6}, {1, 6}, {2, 6},                  // gold
        {0, 7}, {1, 7}, {2, 7},                  // full runs
        {3, 1}, {3, 2}, {3, 4},                  // rank, extra worlds, everything
    }};
    return cells;
}

// An index past the end of the seen string counts as not seen. With "100" seen and "1011" now, the
// result is 2 and 3. The seen string itself is left unchanged.
std::vector<int> AchievementMenu::new_achievements(const std::string& now) {
    std::vector<int> out;
    for (size_t i = 0; i < now.size() && i < size_t(COUNT); ++i)
        if (now[i] == '1' && (i >= unlocked_achievements.size() || unlocked_achievements[i] != '1')) out.push_back(int(i));
    return out;
}

// The division rounds down, so 27 of 28 gives 96 and "100% " appears only when all are unlocked.
// Counts outside 0 to COUNT are clamped first.
std::string AchievementMenu::progress_text(int unlocked) {
    return std::to_string(std::clamp(unlocked, 0, COUNT) * 100 / COUNT) + "% ";
}

// ---------------------------------------------------------------------------------------------
// The screen

void AchievementMenu::bind(ClassBuilder<AchievementMenu>& b) {
    b.property("total_unlocked", &AchievementMenu::total_unlocked);
    b.method("build_rows", &AchievementMenu::build_rows);
}

AchievementMenu::AchievementMenu() { set_process(true); }

static void set_hud_visible(bool visible) { GameHUD::set_shown(visible); }

void AchievementMenu::build_rows() {
    Global* g = Global::get();
    Node* rows = get_node_or_null(NodePath("%Rows"));
    if (!g || !rows) {
        push_error("achievements screen '" + get_name() + "' has no %Rows to fill");
        return;
    }
    auto scene = PackedScene::load(ROW_SCENE);
    if (!scene) return;  // the loader has reported why
    Node* calculators = get_node_or_null(NodePath("ProgressCalculators"));
    const std::vector<Global::AchievementID>& hidden = Global::HIDDEN_ACHIEVEMENTS;
    total_unlocked = 0;
    AchievementContainer* first = nullptr;
    // Bounded by the string as well as by COUNT: a short string gives fewer rows, and characters
    // past COUNT have no name or icon to show.
    for (size_t i = 0; i < g->achievements.size() && i < size_t(COUNT); ++i) {
        bool got = g->achievements[i] == '1';
        bool is_hidden = std::find(hidden.begin(), hidden.end(), Global::AchievementID(i)) != hidden.end();
        // Tests the real state and not debug mode, so debug mode does not reveal a hidden
        // achievement that is still locked.
        if (is_hidden && !got) continue;
        auto row = scene->instantiate_as<AchievementContainer>();
        if (!row) {
            push_error(std::string(ROW_SCENE) + ": its root is not an AchievementContainer");
            return;
        }
        // The fields are set before add_child because the row's _ready lays it out from them;
        // values set later would need another setup_visuals.
        row->achievement_id = int(i);
        row->unlocked = got || g->debug_mode;
        if (got) ++total_unlocked;
        // The calculator is found by its node name, so the one for achievement 7 is called "7".
        // Without one, total_needed stays 0 and the row shows no progress.
        if (!got && calculators)
            if (auto* calc = dynamic_cast<AchievementProgressCalculator*>(
                    calculators->get_node_or_null(NodePath(std::to_string(i))))) {
                row->total_needed = calc->target_number;
                row->progress = calc->get_progress();
            }
        // The row list takes over ownership here, so from now on the row is reached through the
        // plain pointer. The handler below can capture it because the row itself emits the signal.
        AchievementContainer* added = rows->add_child(row.release());
        // Keep the row under the cursor in sight.
        added->focus_entered.connect(this, [this, added] {
            if (auto* scroll = dynamic_cast<ScrollContainer*>(get_node_or_null(NodePath("%Scroll"))))
                scroll->ensure_control_visible(added);
        });
        if (!first) first = added;
    }
    if (auto* label = dynamic_cast<Label*>(get_node_or_null(NodePath("%Progress")))) {
        label->set_text(progress_text(total_unlocked));
        // total_unlocked leaves out rows that only debug mode shows as unlocked, so the special
        // colour has to be earned.
        if (total_unlocked >= COUNT) label->add_theme_color_override("font_color", Color(0xFF / 255.0, 0xB2 / 255.0, 0x59 / 255.0, 1));
    }
    // Moving through the list by focus needs a row to start from. The pointer is null when no row
    // was built, for example with an empty achievement string.
    if (first) first->grab_focus();
}

void AchievementMenu::_ready() {
    // Marks everything unlocked so far as seen, so new_achievements will not report it again after
    // a visit to this screen.
    if (Global* g = Global::get()) unlocked_achievements = g->achievements;
    build_rows();
    set_hud_visible(false);
}

// Undoes the hiding done in _ready. Tied to leaving the tree, it also covers ways out other than
// the back action.
void AchievementMenu::_exit_tree() { set_hud_visible(true); }

void AchievementMenu::_process(double) {
    if (!Input::get().is_action_just_pressed("ui_back")) return;
    if (Global* g = Global::get()) g->transition_to_scene("Scenes/Levels/TitleScreen");
}

// ---------------------------------------------------------------------------------------------
// A row

void AchievementContainer::bind(ClassBuilder<AchievementContainer>& b) {
    b.property("achievement_id", &AchievementContainer::achievement_id);
    b.property("unlocked", &AchievementContainer::unlocked);
    b.property("progress", &AchievementContainer::progress);
    b.property("total_needed", &AchievementContainer::total_needed);
    b.property("icon_sheet", &AchievementContainer::icon_sheet);
    b.method("setup_visuals", &AchievementContainer::setup_visuals);
    b.method("set_active", &AchievementContainer::set_active, {false});
}

// Rows must accept focus: build_rows gives it to the first one and scrolls to whichever row
// receives it.
AchievementContainer::AchievementContainer() { focus_mode = FocusMode::ALL; }

void AchievementContainer::_ready() {
    setup_visuals();
    set_active(false);
}

// A path that leads to no Label is passed over silently, so a scene may leave out a text it does
// not need.
static void set_label(Node* owner, const char* path, const std::string& text) {
    if (auto* l = dynamic_cast<Label*>(owner->get_node_or_null(NodePath(path)))) l->set_text(text);
}

static void set_icon(Node* owner, const char* path, const Ref<Texture2D>& sheet, Vector2i cell) {
    auto* icon = dynamic_cast<TextureRect*>(owner->get_node_or_null(NodePath(path)));
    if (!icon || !sheet) return;
    // The sheet follows the packs, like every picture of the game.
    Ref<Texture2D> shown = sheet;
    // The given sheet stays in use when the lookup yields no texture. The cell is cut from
    // whichever sheet wins, so a replacement has to keep the same grid of 32 x 32 cells.
    if (auto from_pack = std::dynamic_pointer_cast<Texture2D>(ResourceSetter::get_resource(sheet))) shown = from_pack;
    icon->set_texture(std::make_shared<AtlasTexture>(shown, AchievementMenu::icon_region(cell)));
}

void AchievementContainer::setup_visuals() {
    // Keeps the table lookups in bounds whatever the scene or a caller has set: -1 becomes 0, and
    // 99 becomes 27.
    size_t id = size_t(std::clamp(achievement_id, 0, AchievementMenu::COUNT - 1));
    // The two choices differ in type, so the result is a temporary string; binding it to a const
    // reference keeps it alive to the end of the function.
    const std::string& name = unlocked ? AchievementMenu::ACHIEVEMENT_NAMES()[id] : AchievementMenu::LOCKED_NAME;
    set_label(this, "%Title", tr(name));
    // A locked row withholds its name and icon, but still shows the description of what it asks
    // for.
    set_label(this, "%Description", tr(AchievementMenu::ACHIEVEMENT_DESCS()[id]));
    icon_cell = unlocked ? AchievementMenu::ICON_RECTS()[id] : AchievementMenu::LOCKED_ICON;
    set_icon(this, "%Icon", icon_sheet, icon_cell);
    // A locked row keeps the panel's tint from the scene.
    if (unlocked)
        if (Node* panel = get_node_or_null(NodePath("%Panel")); panel && panel->has_property("self_modulate"))
            panel->set("self_modulate", Color(1, 1, 1, 1));
    // A total of 0 means that nothing is counted for this row. An unlocked row hides its progress
    // even if numbers were filled in, as happens in debug mode.
    bool show_progress = !unlocked && total_needed > 0;
    if (Node* group = get_node_or_null(NodePath("%ProgressGroup")); group && group->has_property("visible"))
        group->set("visible", show_progress);
    if (show_progress) {
        if (auto* bar = dynamic_cast<Range*>(get_node_or_null(NodePath("%ProgressBar")))) {
            // The maximum goes in before the value, so that the value is set against this row's
            // range and not the one from the scene.
            bar->max_value = total_needed;
            bar->set_value(progress);
        }
        set_label(this, "%ProgressCount", std::to_string(progress));
        set_label(this, "%ProgressTotal", "/" + std::to_string(total_needed));
    }
}

// The same flag drives the cursor and both marquees, so passing false also stops the texts of a
// row that loses the cursor. Nodes that are absent or lack the property are skipped.
void AchievementContainer::set_active(bool active) {
    if (Node* cursor = get_node_or_null(NodePath("%Cursor")); cursor && cursor->has_property("visible"))
        cursor->set("visible", active);
    for (const char* path : {"%TitleScroll", "%DescriptionScroll"})
        if (Node* marquee = get_node_or_null(NodePath(path)); marquee && marquee->has_property("is_focused"))
            marquee->set("is_focused", active);
}

void AchievementProgressCalculator::bind(ClassBuilder<AchievementProgressCalculator>& b) {
    b.property("target_number", &AchievementProgressCalculator::target_number);
    b.method("get_progress", &AchievementProgressCalculator::get_progress);
}

void SaveTextCounter::bind(ClassBuilder<SaveTextCounter>& b) {
    b.property("campaign", &SaveTextCounter::campaign);
    b.property("save_key", &SaveTextCounter::save_key);
    b.property("counted", &SaveTextCounter::counted);
}

// Counts matching characters, not distinct ones: with "12345" in `counted`, the text "10350" gives
// 3 and "115" also gives 3. A missing save or a value that is not text gives 0, and the result is
// capped at target_number so that the bar cannot overrun.
int SaveTextCounter::get_progress() {
    SaveManager* saves = SaveManager::get();
    Dictionary save;
    if (!saves || !saves->peek_save(campaign, save)) return 0;
    const Variant& text = save.get(save_key);
    if (!text.is(VariantType::STRING)) return 0;
    int n = 0;
    for (char c : text.as_string()) n += counted.find(c) != std::string::npos ? 1 : 0;
    return std::min(n, target_number);
}

void ChallengeLevelCounter::bind(ClassBuilder<ChallengeLevelCounter>& b) {
    b.property("campaign", &ChallengeLevelCounter::campaign);
}

// Reads two tables of the save, both indexed by row and then by cell, and counts a level only if
// its item mask is complete and its score reaches the target in the same place.
int ChallengeLevelCounter::get_progress() {
    SaveManager* saves = SaveManager::get();
    Dictionary save;
    if (!saves || !saves->peek_save(campaign, save)) return 0;
    const Array& masks = save.get("RedCoins").as_array();
    const Array& scores = save.get("ChallengeScores").as_array();
    const ChallengeModeHandler::Table& targets = ChallengeModeHandler::CHALLENGE_TARGETS(campaign);
    // A save's tables are outside input: rows or cells missing or of the wrong kind count as not done.
    auto cell = [](const Array& table, size_t w, size_t l) {
        // -1 stands for a cell that is not there or is not a number; the bounds are tested before
        // each access because the save may hold fewer rows or cells than expected.
        if (w >= table.size()) return -1.0;
        const Array& row = table[w].as_array();
        return l < row.size() && row[l].is_num() ? row[l].as_float() : -1.0;
    };
    int n = 0;
    // Eight rows of four cells, so at most 32. The && is evaluated before the addition, so each
    // level adds 1 or 0.
    for (size_t w = 0; w < 8; ++w)
        for (size_t l = 0; l < 4; ++l)
            n += ChallengeModeHandler::whole_mask(cell(masks, w, l)) == ChallengeModeHandler::ALL_ITEMS &&
                 cell(scores, w, l) >= targets[w][l];
    return std::min(n, target_number);
}

// ---------------------------------------------------------------------------------------------
// The popup

void AchievementPopup::bind(ClassBuilder<AchievementPopup>& b) {
    b.property("icon_sheet", &AchievementPopup::icon_sheet);
    b.method("show_popup", &AchievementPopup::show_popup);
    b.signal("finished", &AchievementPopup::finished);
}

// Keeps the popup processing while the tree is paused.
AchievementPopup::AchievementPopup() { set_process_mode(ProcessMode::ALWAYS); }

void AchievementPopup::show_popup(const Array& achievements) {
    std::vector<size_t> ids;
    for (const Variant& v : achievements) {
        // -1 is the fallback for an entry that gives no integer, and the range test below drops it
        // together with indexes outside the tables.
        int64_t id = v.as_int(-1);
        if (id >= 0 && id < AchievementMenu::COUNT) ids.push_back(size_t(id));
    }
    set_label(this, "%Headline", ids.size() == 1 ? "NEW ACHIEVEMENT!" : "NEW ACHIEVEMENTS!");
    for (size_t k = 0; k < 4; ++k) {
        std::string path = "%Icon" + std::to_string(k + 1);
        // Four achievements fill all four icons. With six, the fourth icon is hidden and three
        // remain beside "+3", which is why the extra text subtracts 3 and not 4.
        bool shown = ids.size() > k && !(k == 3 && ids.size() > 4);
        // Hiding is set explicitly as well, because the popup may still show the icons of an
        // earlier, longer list.
        if (Node* icon = get_node_or_null(NodePath(path)); icon && icon->has_property("visible")) icon->set("visible", shown);
        if (shown) set_icon(this, path.c_str(), icon_sheet, AchievementMenu::ICON_RECTS()[ids[k]]);
    }
    if (Node* extra = get_node_or_null(NodePath("%Extra")); extra && extra->has_property("visible"))
        extra->set("visible", ids.size() > 4);
    if (ids.size() > 4) set_label(this, "%Extra", "+" + std::to_string(ids.size() - 3));
    bool single = ids.size() == 1;
    if (Node* name = get_node_or_null(NodePath("%Name")); name && name->has_property("visible")) name->set("visible", single);
    // An empty list must not read ids[0]; the key then stays empty and goes unused, since `single`
    // is false.
    std::string key = ids.empty() ? "" : AchievementMenu::ACHIEVEMENT_NAMES()[ids[0]];
    if (single) set_label(this, "%Name", tr(key));
    std::string anim = single && key.size() > LONG_NAME ? "AppearLong" : "Appear";
    auto* player = dynamic_cast<AnimationPlayer*>(get_node_or_null(NodePath("AnimationPlayer")));
    if (!player || !player->has_animation(anim)) {
        push_warning("achievement popup '" + get_name() + "' has no animation '" + anim + "'");
        // Without an animation nothing would ever report the end, so `finished` is emitted at once
        // and whoever waits for it can go on.
        finished.emit();
        return;
    }
    // A link left from a showing that has not ended is dropped first; otherwise one animation end
    // would emit `finished` twice.
    if (finished_link_) player->animation_finished.disconnect(finished_link_);
    finished_link_ = player->animation_finished.connect(this, [this](const std::string&) {
        // The one-shot connection is used up by this call, so the id is cleared and the next
        // show_popup does not try to disconnect it.
        finished_link_ = 0;
        finished.emit();
    }, CONNECT_ONE_SHOT);
    // Started only after the connection is made, so the end of the animation cannot be missed.
    player->play(anim);
}

}  // namespace kestrin
