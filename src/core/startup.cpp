#include "core/startup.h"

#include "core/display_nodes.h"

#include "core/audio_manager.h"
#include "core/global.h"
#include "core/on_screen_controls.h"
#include "core/save_manager.h"
#include "core/service_hooks.h"
#include "core/settings.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input_map.h"
#include "engine/io/files.h"
#include "engine/io/json.h"
#include "engine/io/resource_loader.h"
#include "engine/io/translation.h"
#include "engine/render/font.h"
#include "engine/scene/packed_scene.h"
#include "engine/ui/control.h"

namespace kestrin {

using namespace eng;

// A service from its packaged scene when there is one (it brings its named children), else
// the bare node.
template <class T>
static T* make_service(const std::string& scene_path) {
    if (ResourceLoader::exists(PackedScene::file_of(scene_path)))
        if (auto scene = PackedScene::load(scene_path))
            if (auto node = scene->instantiate_as<T>()) return node.release();
    return new T();
}

std::string load_input_map() {
    auto text = fs::read_packaged("InputMap.json");
    if (!text) return "";
    JsonParse doc = json_parse(*text);
    std::string error;
    if (!doc.ok()) return "InputMap.json: " + doc.error;
    if (!InputMap::get().load_from_dictionary(doc.value.as_dictionary(), error)) return "InputMap.json: " + error;
    return "";
}

void start_services(SceneTree& tree) {
    // Labels without a font of their own use the shared interface font, which follows the packs.
    Control::set_default_font(font_main());
    // Texts by key, before any screen asks for one (the settings pick the locale later).
    translations().clear();
    load_translations();
    Node* root = tree.get_root();
    root->add_child(make_service<Global>("Scenes/Prefabs/Global"))->set_name("Global");
    root->add_child(new AudioManager());
    root->add_child(new SaveManager());
    // The stopwatch lives in the front end, which this module does not link: made by name.
    if (auto* speedrun = dynamic_cast<Node*>(ClassDB::create("SpeedrunHandler"))) root->add_child(speedrun);
    root->add_child(make_service<OnScreenControls>("Scenes/Prefabs/OnScreenControls"))->set_name("OnScreenControls");
    root->add_child(make_service<Settings>("Scenes/Prefabs/Settings"))->set_name("Settings");
    root->add_child(new DiscordManager());
    root->add_child(new GameBananaManager());
}

bool start_first_scene(SceneTree& tree, const std::string& scene_path) {
    std::string err;
    auto scene = PackedScene::load(scene_path, &err);
    if (!scene) {
        push_error("cannot start scene '" + scene_path + "': " + err);
        return false;
    }
    auto node = scene->instantiate();
    if (!node) return false;
    Node* n = tree.get_root()->add_child(node.release());
    tree.set_current_scene(n);
    return true;
}

}  // namespace kestrin
