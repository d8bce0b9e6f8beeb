// The optional service hooks that start with the game: the chat-service presence hook and the
// mod-hosting hook. This build has no presence plug-in, so the presence hook holds a null
// object that reports the service as not working; the mod-hosting hook sends no request.
#pragma once

#include <string>

#include "engine/core/node.h"

namespace kestrin {

// The operations of the presence plug-in. The null one does nothing.
class PresenceClient {
public:
    virtual ~PresenceClient() = default;
    virtual bool get_is_discord_working() const { return false; }
    virtual void set_app_id(int64_t) {}
    virtual void set_details(const std::string&) {}
    virtual void set_start_timestamp(int64_t) {}
    virtual void refresh() {}
    virtual void run_callbacks() {}
};

class DiscordManager : public eng::Node {
    ENG_CLASS(DiscordManager, eng::Node)
public:
    static void bind(eng::ClassBuilder<DiscordManager>& b);
    DiscordManager();
    // Off: this build is made without the presence plug-in.
    bool enabled = false;
    PresenceClient& rpc() { return rpc_; }
    void _enter_tree() override;
    void _process(double delta) override;

private:
    PresenceClient rpc_;
};

class GameBananaManager : public eng::Node {
    ENG_CLASS(GameBananaManager, eng::Node)
public:
    static void bind(eng::ClassBuilder<GameBananaManager>& b);
    GameBananaManager();
    // Kinds of content the service lists for the game, with the service's category ids
    // (none assigned yet), and its sort orders.
    enum ContentType { LEVELS, RESOURCE_PACKS };
    static constexpr int LEVEL_CATEGORY_ID = 0;
    static constexpr int RESOURCE_PACK_CATEGORY_ID = 0;
    enum SortOrder { RECENT, DOWNLOADS, FEATURED };
    static constexpr int GAME_ID = 0;
    eng::Signal<eng::Dictionary> response_recieved;
    eng::Signal<> response_failed;
    void _enter_tree() override;
};

}  // namespace kestrin
