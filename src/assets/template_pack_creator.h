// TemplatePackCreator: builds <user folder>/resource_packs/new_pack, an editable copy of every
// packaged asset in the pack layout, with the base pack's painted sheets where it has them and
// a description file to fill in. Fonts come from the font download address (Services.json);
// without one they are copied from the packaged tree, so a template is always complete.
#pragma once

#include <string>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/task.h"

namespace kestrin {

class TemplatePackCreator : public eng::Node {
    ENG_CLASS(TemplatePackCreator, eng::Node)
public:
    static void bind(eng::ClassBuilder<TemplatePackCreator>& b);
    static constexpr const char* TARGET = "resource_packs/new_pack";
    // Extensions copied byte for byte instead of decoded and encoded again.
    static inline const std::vector<std::string> disallowed_files = {"bgm", "ctex", "json", "fnt", "svg"};

    eng::Signal<> pack_created;
    eng::Signal<std::string> fnt_file_downloaded;

    // Builds the template over the next frames; pack_created announces the end.
    void create_template();

    struct Entry {
        std::string rel;     // path below Assets
        std::string source;  // absolute path of the file to read
        bool from_base_pack = false;
    };
    // The folders (relative to Assets) and files of the packaged Assets tree, recursively;
    // LevelGuides folders are recorded but not entered; files directly in Assets are skipped.
    static void get_directories(const std::string& folder, std::vector<Entry>& files, std::vector<std::string>& folders);

private:
    eng::Task run();
    eng::Task download_fnt_text(std::string rel, std::string& out);
    // The bytes the template gets for one file ("" for no file).
    static std::string content_of(const Entry& e);
};

}  // namespace kestrin
