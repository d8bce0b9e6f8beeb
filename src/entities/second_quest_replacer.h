// In the second quest, puts a harder variant of an entity in its place: the component's owner
// (the entity scene's root) is replaced by an instance of new_scene at the same place and
// angle, with the named properties copied over. Outside the second quest only the component
// goes away.
#pragma once

#include "engine/core/node2d.h"
#include "engine/core/variant.h"

namespace kestrin {

class SecondQuestReplacer : public eng::Node {
    ENG_CLASS(SecondQuestReplacer, eng::Node)
public:
    static void bind(eng::ClassBuilder<SecondQuestReplacer>& b);
    std::string new_scene;
    eng::Array properties;  // names of the owner's properties the replacement takes

    // A packaged scene path without its file ending.
    static std::string bare_path(const std::string& path);
    void _ready() override;

private:
    // Adds the replacement beside the owner and frees the owner.
    void replace();
    eng::Node2D* owner_node() const;
};

}  // namespace kestrin
