// ResourceSetterNew: resolves an asset description document for one node. The document (found
// in the enabled packs, else packaged) holds a tree of variations keyed by run state; the walk
// picks a leaf, whose source file is looked up in the packs again, built into one of five forms
// and assigned to a property of the target node, with the document's "properties" applied to
// a second node. Results are shared between resolvers through class-level caches that theme,
// time-of-day and room changes clear by themselves.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "assets/json_document.h"
#include "engine/audio/audio_stream.h"
#include "engine/core/node.h"
#include "engine/io/texture.h"
#include "engine/render/sprite_frames.h"

namespace kestrin {

class ResourceSetterNew : public eng::Node {
    ENG_CLASS(ResourceSetterNew, eng::Node)
public:
    enum ResourceMode { SPRITE_FRAMES, TEXTURE, AUDIO, RAW, FONT };
    static void bind(eng::ClassBuilder<ResourceSetterNew>& b);
    ResourceSetterNew();

    // ----- Settings fixed in scenes -----
    eng::ObjectRef<eng::Node> node_to_affect;
    eng::ObjectRef<eng::Node> property_node;  // none: properties are not applied
    std::string property_name;
    ResourceMode mode = SPRITE_FRAMES;
    bool use_cache = true;
    // Replaces state values during the walk: "Theme", "Time", "Campaign", "World", "RaceWispel".
    eng::Dictionary force_properties;
    const eng::Ref<JsonDocument>& get_resource_json() const { return resource_json_; }
    // Stores the document and resolves at once when the node is in the scene.
    void set_resource_json(const eng::Ref<JsonDocument>& doc);

    // ----- Fields -----
    bool update_on_spawn = true;
    std::string current_resource_pack;
    eng::Dictionary config_to_use;
    bool is_random = false;  // set for good once the walk met "choices"

    eng::Signal<> updated;

    // ----- Class-level state shared by every resolver -----
    // Keyed by the document's packaged path and the mode (see cache_key).
    static std::map<std::string, eng::Ref<eng::Resource>> cache;
    static std::map<std::string, eng::Dictionary> property_cache;
    // [level theme, time of day, room] seen by the last update of any resolver.
    static eng::Array state;
    static std::string cache_key(const std::string& document_path, ResourceMode mode);
    // Clears `cache`, and `property_cache` too when asked (the moments the game reloads art).
    static void clear_cache(bool properties_too = false);
    // Restarts the resolvers' own random sequence (seeded once from the clock otherwise).
    static void seed_random(uint64_t seed);
    // Builds the two-clip music stream of a ".bgm" music document (set by the audio manager);
    // without it such documents give no stream.
    static std::function<eng::Ref<eng::AudioStream>(const eng::Variant& document, const std::string& path)>
        music_stream_builder;
    // The character id of a character number (built-in ones, then custom characters), "" outside
    // the table. Set by the player code; the built-in four otherwise. Asked on every walk, so it
    // reads no folder for a built-in character.
    static std::function<std::string(int index)> character_id;

    // ----- Operations -----
    // Resolves the document and assigns the result to property_name of node_to_affect.
    void update_resource();
    // Resolves one document without assigning it (properties are still applied); null on failure.
    eng::Ref<eng::Resource> get_resource(const eng::Ref<JsonDocument>& doc);
    // The walk over a variation node down to the leaf reached.
    eng::Dictionary get_variation_json(const eng::Dictionary& node);
    // The mirrored file of path in the pack when it exists, else path.
    static std::string get_resource_pack_path(const std::string& path, const std::string& pack);
    // Loads config_to_use from the pack's "config.json".
    void get_config_file(const std::string& pack);
    // Applies a "properties" object to property_node: only registered properties, only values
    // of the property's type; every refusal is reported naming the document and the property.
    void apply_properties(const eng::Dictionary& properties);
    // An animation set cutting the image into the frames of each animation entry.
    eng::Ref<eng::SpriteFrames> create_sprite_frames_from_image(const eng::Ref<eng::Texture2D>& image,
                                                                const eng::Dictionary& animations);
    eng::Ref<eng::Texture2D> load_image_from_path(const std::string& path);
    eng::Ref<eng::AudioStream> load_audio_from_path(const std::string& path);
    // Puts BaseAssets at the front of the enabled list when it is missing.
    static void safety_check();

    void _enter_tree() override;
    void _ready() override;

private:
    eng::Ref<JsonDocument> resource_json_;
    std::string document_;  // packaged path of the document being resolved, for messages
    void apply_properties_to(const eng::Dictionary& properties, bool report_refusals);
    eng::Dictionary walk(const eng::Dictionary& node, int depth);
    eng::Dictionary follow(const eng::Dictionary& node, const eng::Variant& entry, int depth);
    eng::Ref<eng::Resource> build(const eng::Dictionary& doc, const eng::Dictionary& leaf,
                                  const std::string& source);
    void report(const std::string& msg) const;
};

}  // namespace kestrin
