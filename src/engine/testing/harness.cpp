/*
 * Builds a private game around one test and takes it down again. The constructor first points
 * process-wide state (user folder, packaged roots, cache, message queue, log sink) at the test,
 * then makes the scene tree and ties the clock, input and audio to it. A second live harness would
 * replace the first one's clock and folders. Scenes are then loaded into the tree, advanced with
 * step(), and checked through the recorded messages or a text dump.
 */
#include "engine/testing/harness.h"

#include <cstdlib>
#include <filesystem>

#include "engine/core/message_queue.h"
#include "engine/input/input.h"
#include "engine/io/files.h"
#include "engine/io/resource_loader.h"
#include "engine/platform/os.h"
#include "engine/scene/packed_scene.h"

#ifndef KESTRIN_HARNESS_DATA_DIR
#define KESTRIN_HARNESS_DATA_DIR ""
#endif
#ifndef KESTRIN_HARNESS_GEN_DIR
#define KESTRIN_HARNESS_GEN_DIR ""
#endif

namespace eng::testing {

namespace stdfs = std::filesystem;

Harness::Harness(std::vector<std::string> extra_roots) {
    std::string templ = (stdfs::temp_directory_path() / "kestrin-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so it needs a writable,
    // null-terminated copy.
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    char* made = mkdtemp(buf.data());
    user_dir_ = made ? made : templ;
    fs::set_user_dir(user_dir_);
    std::vector<std::string> roots = std::move(extra_roots);
    roots.push_back(KESTRIN_HARNESS_DATA_DIR);
    roots.push_back(KESTRIN_HARNESS_GEN_DIR);
    fs::set_packaged_roots(roots);
    // Resources cached under earlier roots could otherwise answer for this test's files.
    ResourceLoader::clear_cache();
    MessageQueue::clear();
    // The sink captures this, so it has to be replaced before messages_ is destroyed.
    old_sink_ = set_log_sink([this](LogLevel level, const std::string& text) {
        switch (level) {
            case LogLevel::ERROR: messages_.push_back("ERROR: " + text); break;
            case LogLevel::WARNING: messages_.push_back("WARNING: " + text); break;
            case LogLevel::INFO: messages_.push_back(text); break;
        }
    });
    set_log_quiet(true);
    tree_ = std::make_unique<SceneTree>();
    // The clock reads tree_ on each call, so it is set after the tree exists and removed before
    // the tree goes.
    os::set_frame_clock([this] { return tree_->get_physics_frames(); });
    Input::get().attach(*tree_);
    audio_.attach(*tree_);
}

Harness::~Harness() {
    // Whatever refers to the tree lets go before tree_.reset(). The log sink is restored after
    // that, so messages from nodes being destroyed are still recorded.
    os::set_frame_clock(nullptr);
    audio_.detach();
    Input::get().detach();
    tree_.reset();
    set_log_sink(std::move(old_sink_));
    set_log_quiet(false);
    ResourceLoader::clear_cache();
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    stdfs::remove_all(user_dir_, ec);
}

Node* Harness::load_scene(const std::string& path) {
    std::string err;
    auto scene = PackedScene::load(path, &err);
    if (!scene) {
        push_error(err);
        return nullptr;
    }
    auto node = scene->instantiate();
    if (!node) return nullptr;
    Node* n = tree_->get_root()->add_child(node.release());
    tree_->set_current_scene(n);
    return n;
}

void Harness::step(int frames) {
    for (int i = 0; i < frames; ++i) {
        tree_->physics_step(SceneTree::TICK);
        tree_->process_step(SceneTree::TICK);
    }
}

// Matches a substring, so the level prefix can be searched for too.
bool Harness::logged(const std::string& part) const {
    for (const auto& m : messages_)
        if (m.find(part) != std::string::npos) return true;
    return false;
}

std::string dump_state(const Node* root) {
    std::string out;
    std::vector<std::pair<const Node*, std::string>> stack{{root, root->get_name()}};
    while (!stack.empty()) {
        // This copies the entry, because pop_back() destroys the one on the stack.
        auto [n, path] = stack.back();
        stack.pop_back();
        out += path + " (" + n->get_class() + ")";
        for (const PropertyInfo* p : n->class_info().all_properties())
            if (p->storage && p->getter) {
                Variant v = p->getter(*n);
                // Object ids differ from run to run; the path of a node does not.
                std::string text = v.to_string();
                if (auto* o = v.as<Node>()) text = "<" + o->get_path().text() + ">";
                out += " " + p->name + "=" + text;
            }
        for (const auto& g : n->get_groups()) out += " @" + g;
        out += "\n";
        const auto& ch = n->get_children();
        // Pushed last to first, so the first child is popped next and the dump follows tree order.
        for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back({*it, path + "/" + (*it)->get_name()});
    }
    return out;
}

}  // namespace eng::testing
