/*
 * Finds, cuts and shows pieces of picture sheets for the menus, and toggles named parts of their
 * scenes. Textures pass through sheet(), which lets packs replace the packaged picture, before
 * set_region() wraps them in an atlas view. Missing nodes or pictures are skipped, so callers can
 * pass lookup results on without testing them.
 */
#include "frontend/picker_art.h"

#include <algorithm>

#include "assets/resource_getter.h"
#include "engine/core/scene_tree.h"
#include "engine/core/task.h"
#include "engine/io/resource_loader.h"
#include "engine/platform/random.h"
#include "engine/render/atlas_texture.h"
#include "engine/ui/picture_rects.h"

namespace kestrin::picker_art {

using namespace eng;

int number_row(const std::string& theme) {
    for (size_t i = 0; i < NUMBER_Y.size(); ++i)
        if (theme == NUMBER_Y[i]) return int(i);
    return 0;
}

Ref<Texture2D> sheet(const std::string& path) {
    if (!ResourceLoader::exists(path)) return nullptr;
    Ref<Resource> packaged = ResourceLoader::load(path);
    if (!packaged) return nullptr;
    ResourceGetter getter;
    return std::dynamic_pointer_cast<Texture2D>(getter.get_resource(packaged));
}

Rect2 clamped_cell(const Ref<Texture2D>& s, Vector2 position, Vector2 size) {
    // The inner max keeps the upper limit from going below 0, which std::clamp does not allow. On
    // a sheet 64 wide with cells of 16 the limit is 48, so a position of 60 becomes 48; without a
    // sheet the position is 0, 0.
    double max_x = s ? std::max(0, s->get_width() - int(size.x)) : 0;
    double max_y = s ? std::max(0, s->get_height() - int(size.y)) : 0;
    return Rect2(std::clamp(position.x, 0.0, max_x), std::clamp(position.y, 0.0, max_y), size.x, size.y);
}

void set_region(Node* rect, const std::string& path, const Rect2& region) {
    auto* view = dynamic_cast<TextureRect*>(rect);
    if (!view) return;
    Ref<Texture2D> s = sheet(path);
    // When the picture is missing the rect keeps the texture it had.
    if (!s) return;
    view->set_texture(std::make_shared<AtlasTexture>(s, region));
}

static Task start_after(Node* emitter, double delay) {
    co_await wait(delay);
    emitter->set("emitting", true);
}

void start_particles_later(Node* root) {
    if (!root || !root->is_inside_tree()) return;
    // The group spans the whole tree, hence the test that the emitter lies under root.
    for (Node* n : root->get_tree()->get_nodes_in_group("Particles"))
        if (root->is_ancestor_of(n) && n->has_property("emitting")) n->start(start_after(n, rng::randf_range(0.0, 5.0)));
}

// Keys found only in field survive: {a: {x: 1, y: 2}} merged with {a: {x: 5}} gives {a: {x: 5, y:
// 2}}. Arrays are replaced whole, not merged by element.
void merge_into(Variant& field, const Variant& value) {
    if (!field.is(VariantType::DICTIONARY) || !value.is(VariantType::DICTIONARY)) {
        field = value;
        return;
    }
    Dictionary& target = field.dictionary_ref();
    const Dictionary& src = value.as_dictionary();
    for (size_t i = 0; i < src.size(); ++i) merge_into(target[src.key_at(i)], src.value_at(i));
}

void highlight_slot(Node* slots, int index) {
    if (!slots) return;
    const auto children = slots->get_children();
    // An index outside the children, such as -1, hides every highlight.
    for (size_t i = 0; i < children.size(); ++i)
        if (Node* h = children[i]->find_child("Highlight", false, false)) h->set("visible", int(i) == index);
}

void show_child(Node* n, const char* name, bool visible) {
    if (Node* c = n ? n->find_child(name, true, false) : nullptr) c->set("visible", visible);
}

}  // namespace kestrin::picker_art
