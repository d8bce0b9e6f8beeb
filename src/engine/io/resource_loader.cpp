/*
 * Maps packaged paths to shared resources through loaders chosen by file suffix. A load strips the
 * path prefix, tries the cache, then runs the loader and records its result. The cache holds weak
 * pointers, so it never keeps a resource alive; callers do.
 */
#include "engine/io/resource_loader.h"

#include <map>
#include <unordered_map>

#include "engine/io/files.h"

namespace eng {

namespace {
// A function-local static is built on first use, so loaders can be registered from static
// initialisers in other source files, whatever order those run in.
std::map<std::string, ResourceLoader::Loader>& loaders() {
    static std::map<std::string, ResourceLoader::Loader> m;
    return m;
}
std::unordered_map<std::string, std::weak_ptr<Resource>>& cache_map() {
    static std::unordered_map<std::string, std::weak_ptr<Resource>> m;
    return m;
}
std::string normalize(const std::string& path) { return path.rfind("res://", 0) == 0 ? path.substr(6) : path; }
// "x.scene.json" picks "scene.json" over "json". The match is case-sensitive, and a path that is
// only the suffix finds no loader.
const ResourceLoader::Loader* find_loader(const std::string& path) {
    const ResourceLoader::Loader* best = nullptr;
    size_t best_len = 0;
    for (auto& [ext, fn] : loaders()) {
        std::string suffix = "." + ext;
        if (path.size() > suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0 &&
            suffix.size() > best_len) {
            best = &fn;
            best_len = suffix.size();
        }
    }
    return best;
}
}  // namespace

void ResourceLoader::add_loader(const std::string& extension, Loader loader) {
    loaders()[extension] = std::move(loader);
}

Ref<Resource> ResourceLoader::load(const std::string& raw_path, std::string* error) {
    std::string path = normalize(raw_path);
    auto& c = cache_map();
    auto it = c.find(path);
    if (it != c.end()) {
        if (auto r = it->second.lock()) return r;
        // The last holder has let go, so the dead entry is dropped and the resource loaded again.
        c.erase(it);
    }
    const Loader* loader = find_loader(path);
    std::string err;
    Ref<Resource> res;
    if (!loader)
        err = "no loader for '" + path + "'";
    else
        res = (*loader)(path, err);
    if (!res) {
        if (err.empty()) err = "cannot load '" + path + "'";
        if (error) *error = err;
        return nullptr;
    }
    res->set_path(path);
    c[path] = res;
    return res;
}

bool ResourceLoader::exists(const std::string& raw_path) {
    std::string path = normalize(raw_path);
    auto it = cache_map().find(path);
    // A live cached resource counts as existing even without a packaged file.
    if (it != cache_map().end() && !it->second.expired()) return true;
    return find_loader(path) && fs::packaged_exists(path);
}

void ResourceLoader::clear_cache() { cache_map().clear(); }

// res must not be null, and the caller has to keep it alive.
void ResourceLoader::cache(const std::string& raw_path, const Ref<Resource>& res) {
    std::string path = normalize(raw_path);
    res->set_path(path);
    cache_map()[path] = res;
}

}  // namespace eng
