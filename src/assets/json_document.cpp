/*
 * Builds path-only documents and, through a static initialiser, registers the "json" loader that
 * hands them out, so no start-up code has to call anything here.
 */
#include "assets/json_document.h"

#include "engine/io/files.h"
#include "engine/io/resource_loader.h"

namespace kestrin {

ENG_REGISTER(JsonDocument)

eng::Ref<JsonDocument> JsonDocument::at(const std::string& packaged_path) {
    auto doc = std::make_shared<JsonDocument>();
    doc->set_path(packaged_path);
    return doc;
}

namespace {
// "scene.json" keeps its own, longer-matching loader.
const bool registered = [] {
    eng::ResourceLoader::add_loader(
        "json", [](const std::string& path, std::string& error) -> eng::Ref<eng::Resource> {
            // A malformed document still loads; its reader finds out when parsing.
            if (!eng::fs::packaged_exists(path)) {
                error = path + ": no such document";
                return nullptr;
            }
            return JsonDocument::at(path);
        });
    return true;
}();
}  // namespace

}  // namespace kestrin
