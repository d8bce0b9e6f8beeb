/*
 * Writes a template resource pack into the user folder from the packaged assets, taking a file
 * from the pack named by ROM_PACK_NAME where that has it. The task run lists everything first,
 * makes the folders, then writes the files one after another and pack_info.json last. Contents
 * come from content_of or, for font files, from download_fnt_text; empty content means the file is
 * left out. A failed file write only warns, so pack_created marks the end of the run, not that
 * each file was written.
 */
#include "assets/template_pack_creator.h"

#include <algorithm>

#include "core/global.h"
#include "engine/io/files.h"
#include "engine/io/http_request.h"
#include "engine/io/image_codec.h"
#include "engine/io/json.h"

namespace kestrin {

using namespace eng;

ENG_REGISTER(TemplatePackCreator)

void TemplatePackCreator::bind(ClassBuilder<TemplatePackCreator>& b) {
    b.method("create_template", &TemplatePackCreator::create_template);
    b.signal("pack_created", &TemplatePackCreator::pack_created);
    b.signal("fnt_file_downloaded", &TemplatePackCreator::fnt_file_downloaded, {"bytes"});
}

// Returns while the task is still running; whoever needs the finished pack waits for pack_created.
void TemplatePackCreator::create_template() { start(run()); }

static std::string extension_of(const std::string& path) {
    size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? "" : name.substr(dot + 1);
}

void TemplatePackCreator::get_directories(const std::string& folder, std::vector<Entry>& files,
                                          std::vector<std::string>& folders) {
    // Paths in both lists are relative to Assets, with "" for the top: entry "UI" in folder
    // "Sprites" becomes "Sprites/UI".
    std::string packaged = folder.empty() ? "Assets" : "Assets/" + folder;
    std::string base_pack = fs::user_path(std::string("resource_packs/") + Global::ROM_PACK_NAME);
    for (const auto& e : fs::list_packaged(packaged)) {
        std::string rel = folder.empty() ? e.name : folder + "/" + e.name;
        if (e.is_dir) {
            folders.push_back(rel);
            // LevelGuides is listed before this test, so the template gets the folder but nothing
            // from inside it.
            if (e.name != "LevelGuides") get_directories(rel, files, folders);
            continue;
        }
        if (folder.empty()) continue;  // files directly in Assets are not part of a pack
        std::string name = rel;
        const std::string imported = ".import";
        // An import record stands for the asset it describes: "Sprites/a.png.import" is listed as
        // "Sprites/a.png".
        if (name.size() > imported.size() && name.compare(name.size() - imported.size(), imported.size(), imported) == 0)
            name.resize(name.size() - imported.size());
        Entry entry{name, fs::find_packaged("Assets/" + name), false};
        std::string in_base = base_pack + "/" + name;
        if (fs::file_exists(in_base)) {
            entry.source = in_base;
            entry.from_base_pack = true;
        }
        if (!entry.source.empty()) files.push_back(entry);
    }
}

std::string TemplatePackCreator::content_of(const Entry& e) {
    std::string ext = extension_of(e.rel);
    if (ext == "svg") return "";
    // Despite its name, disallowed_files holds extensions whose files are copied byte for byte.
    // Files from the base pack are copied likewise, so pictures among them are not encoded again.
    bool copy = e.from_base_pack ||
                std::find(disallowed_files.begin(), disallowed_files.end(), ext) != disallowed_files.end();
    auto bytes = fs::read_file(e.source);
    if (!bytes) return "";
    if (copy) return *bytes;
    if (ext == "png" || ext == "jpg" || ext == "jpeg" || ext == "webp" || ext == "gif" || ext == "bmp") {
        // Pictures are written as 8-bit RGBA PNG, whatever they were packaged as.
        ImageResult img = decode_image(*bytes);
        return img.ok() ? encode_png(img.image) : std::string();
    }
    if (ext == "wav" || ext == "mp3" || ext == "ogg") return *bytes;  // sounds keep their encoded data
    return "";
}

// The task keeps its own rel but only a reference to out, so the caller's string must live until
// the task ends; run keeps it in its own frame while it waits.
Task TemplatePackCreator::download_fnt_text(std::string rel, std::string& out) {
    out.clear();
    std::string base = Global::service_setting("font_download_base");
    if (base.empty()) {
        // No download address: the packaged file serves instead.
        out = fs::read_packaged("Assets/" + rel).value_or("");
        co_return;
    }
    auto* http = add_child(new HttpRequest());
    ObjectRef<HttpRequest> ref(http);
    // The signal carries the bytes without a file name, so downloads must go one at a time, as run
    // does by awaiting each.
    http->request_completed.connect(this, [this](int, int, std::vector<std::string>, std::string body) {
        fnt_file_downloaded.emit(body);
    });
    // A request that does not start leaves out empty, and run then skips the file.
    if (http->request(base + "Assets/" + rel) != 0) {
        http->queue_free();
        co_return;
    }
    out = co_await signal_of(fnt_file_downloaded);
    // The request node may have been freed during the wait, so it is reached through the reference
    // and tested.
    if (HttpRequest* h = ref.get()) h->queue_free();
}

Task TemplatePackCreator::run() {
    co_await next_frame();
    std::vector<Entry> files;
    std::vector<std::string> folders;
    get_directories("", files, folders);
    std::string target = fs::user_path(TARGET);
    fs::make_dirs(target);
    // A parent folder is listed before its subfolders, and all exist before the first file is
    // written.
    for (const auto& f : folders) fs::make_dirs(target + "/" + f);
    for (const auto& e : files) {
        std::string content;
        // The test looks at the whole relative path, so files inside a folder whose name contains
        // "ScoreFont" count as font files too.
        if (e.rel.find(".fnt") != std::string::npos || e.rel.find("ScoreFont") != std::string::npos) {
            std::string body;
            co_await download_fnt_text(e.rel, body);
            content = body;
        } else {
            content = content_of(e);
        }
        if (content.empty()) continue;
        std::string err;
        if (!fs::write_file_atomic(target + "/" + e.rel, content, &err)) push_warning("template pack: " + err);
    }
    Dictionary info{{"name", "New Pack"},
                    {"description", "Template, give me a description!"},
                    {"author", "Me, until you change it"},
                    {"version", "1.0"}};
    fs::make_dirs(target);
    fs::write_file_atomic(target + "/pack_info.json", json_sorted(info, "\t"));
    print_line("Done");
    pack_created.emit();
}

}  // namespace kestrin
