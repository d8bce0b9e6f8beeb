/*
 * Runs two service hooks as nodes. DiscordManager, while enabled, hands its presence client a
 * start time and a title text on entering the tree and then pumps the client's callbacks in
 * _process; GameBananaManager offers two signals and owns a request node.
 */
#include "core/service_hooks.h"

#include "engine/io/http_request.h"
#include "engine/platform/os.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(DiscordManager)
ENG_REGISTER(GameBananaManager)

void DiscordManager::bind(ClassBuilder<DiscordManager>& b) { b.property("enabled", &DiscordManager::enabled); }

DiscordManager::DiscordManager() {
    set_name("DiscordManager");
    set_process(true);
}

void DiscordManager::_enter_tree() {
    if (!enabled) return;
    rpc_.set_start_timestamp(int64_t(os::get_unix_time()));
    rpc_.set_details("In Title Screen..");
    if (rpc_.get_is_discord_working()) rpc_.refresh();
}

void DiscordManager::_process(double) {
    if (enabled) rpc_.run_callbacks();
}

void GameBananaManager::bind(ClassBuilder<GameBananaManager>& b) {
    b.signal("response_recieved", &GameBananaManager::response_recieved);
    b.signal("response_failed", &GameBananaManager::response_failed);
}

GameBananaManager::GameBananaManager() { set_name("GameBananaManager"); }

void GameBananaManager::_enter_tree() {
    // Entering the tree again runs this again; the lookup by name keeps a second request node from
    // being added.
    if (!get_node_or_null(NodePath("HTTPRequest"))) add_child(new HttpRequest())->set_name("HTTPRequest");
}

}  // namespace kestrin
