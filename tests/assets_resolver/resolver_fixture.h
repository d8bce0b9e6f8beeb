// A headless game with the run-state hub and the settings running, a packaged fixture root of
// its own and resource packs made in the temporary user folder. Pictures are 4×4 solid colours,
// so the colour of a resolved texture tells which file supplied it.
#pragma once

#include <gtest/gtest.h>

#include "assets/resource_getter.h"
#include "assets/resource_setter.h"
#include "assets/resource_setter_new.h"
#include "core/global.h"
#include "core/settings.h"
#include "engine/io/files.h"
#include "engine/io/image_codec.h"
#include "engine/io/resource_loader.h"
#include "engine/testing/harness.h"

class ResolverFixture : public ::testing::Test {
protected:
    void SetUp() override {
        pkg = h.user_dir() + "/pkg";
        std::vector<std::string> roots{pkg};
        for (const auto& r : eng::fs::packaged_roots()) roots.push_back(r);
        eng::fs::set_packaged_roots(roots);
        global = h.tree().get_root()->add_child(new kestrin::Global());
        settings = h.tree().get_root()->add_child(new kestrin::Settings());
        kestrin::ResourceSetterNew::clear_cache(true);
        kestrin::ResourceSetterNew::state = eng::Array{0, 0, 0};
        kestrin::ResourceSetter::cache.clear();
        kestrin::ResourceGetter::cache.clear();
        kestrin::ResourceSetterNew::seed_random(1);
    }

    static std::string png(uint32_t colour, int w = 4, int h = 4) {
        return eng::encode_png(eng::Image(w, h, colour));
    }
    // A file of the packaged fixture tree ("Assets/Test/X.json").
    void packaged(const std::string& rel, const std::string& bytes) { write(pkg + "/" + rel, bytes); }
    // A file of a pack, at its path below the pack folder ("Test/X.png").
    void in_pack(const std::string& pack, const std::string& rel, const std::string& bytes) {
        write(h.user_dir() + "/resource_packs/" + pack + "/" + rel, bytes);
    }
    static void write(const std::string& path, const std::string& bytes) {
        eng::fs::make_dirs(path.substr(0, path.find_last_of('/')));
        ASSERT_TRUE(eng::fs::write_file_atomic(path, bytes)) << path;
    }
    void enable(std::vector<std::string> packs) {
        eng::Array list;
        for (auto& p : packs) list.push_back(p);
        settings->set_setting("visuals", "resource_packs", list);
    }
    // A resolver under the root with its own target (and property node when asked).
    template <class Target = eng::Node>
    kestrin::ResourceSetterNew* resolver(const std::string& doc,
                                         kestrin::ResourceSetterNew::ResourceMode mode,
                                         const std::string& property, Target** target_out = nullptr,
                                         eng::Node* property_node = nullptr, eng::Dictionary forced = {}) {
        auto* target = h.tree().get_root()->add_child(new Target());
        auto* r = new kestrin::ResourceSetterNew();
        r->node_to_affect = target;
        r->property_node = property_node;
        r->property_name = property;
        r->mode = mode;
        r->force_properties = forced;
        r->set_resource_json(kestrin::JsonDocument::at(doc));
        h.tree().get_root()->add_child(r);
        if (target_out) *target_out = target;
        return r;
    }
    // The top-left pixel of a texture as 0xAABBGGRR (0 for none).
    static uint32_t colour_of(const eng::Ref<eng::Texture2D>& t) {
        if (!t || t->get_region().size.x <= 0) return 0;
        eng::Rect2i r = t->get_region();
        return t->get_image().get(r.position.x, r.position.y);
    }

    eng::testing::Harness h;
    std::string pkg;
    kestrin::Global* global = nullptr;
    kestrin::Settings* settings = nullptr;

    static constexpr uint32_t RED = 0xff0000ff, GREEN = 0xff00ff00, BLUE = 0xffff0000, WHITE = 0xffffffff;
};
