#include "editor/online_levels.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <numeric>

#include "core/global.h"
#include "editor/level_document.h"
#include "engine/core/log.h"
#include "engine/io/files.h"
#include "engine/io/http_request.h"
#include "engine/io/json.h"

namespace kestrin {

ENG_REGISTER(LssBrowser)
ENG_REGISTER(LssLevelInfo)

namespace {

eng::Variant member(const eng::Variant& v, const char* key) {
    if (!v.is(eng::VariantType::DICTIONARY)) return {};
    return v.as_dictionary().get(key, eng::Variant());
}

std::string text_of(const eng::Variant& v) {
    return v.is(eng::VariantType::STRING) ? v.as_string() : std::string();
}

}  // namespace

std::string lss_root() {
    return Global::service_setting("level_sharing_root");
}

int lss_game_id() {
    const std::string v = Global::service_setting("level_sharing_game_id");
    char* end = nullptr;
    const long id = std::strtol(v.c_str(), &end, 10);
    return end && *end == '\0' && !v.empty() ? int(id) : Global::LSS_GAME_ID;
}

std::string lss_list_url(const std::string& root, int filter, int page, int order, int game_id) {
    static const char* kinds[] = {"featured?", "get?", "get?", "get?"};
    static const char* sorts[] = {"", "", "&sort=plays", "&sort=rating"};
    const int f = filter >= 0 && filter < 4 ? filter : 0;
    return root + "/api/levels/filter/" + kinds[f] + "game=" + std::to_string(game_id) + "&authors=1" + sorts[f] +
           "&page=" + std::to_string(page) + "&sortType=" + std::to_string(order);
}

std::string lss_description_url(const std::string& root, const std::string& id) {
    return root + "/api/levels/" + id;
}

std::string lss_code_url(const std::string& root, const std::string& id) {
    return root + "/api/levels/" + id + "/code";
}

std::string lss_page_url(const std::string& root, const std::string& id) {
    return root + "/levels/" + id;
}

bool valid_level_id(const std::string& id) {
    if (id.empty() || id.size() > 64) return false;
    for (char c : id)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
    return true;
}

OnlineLevelListReply parse_level_list(int status, const std::string& body) {
    OnlineLevelListReply out;
    if (status != 200) {
        out.error = "the level list answered with status " + std::to_string(status);
        return out;
    }
    if (body == kOverloadText) {
        out.overloaded = true;
        return out;
    }
    eng::JsonReadOptions opts;
    opts.max_depth = 32;
    const eng::JsonParse parsed = eng::json_parse(body, opts);
    if (!parsed.ok() || !parsed.value.is(eng::VariantType::DICTIONARY)) {
        out.error = "the level list reply is not a JSON object" + (parsed.ok() ? "" : ": " + parsed.error);
        return out;
    }
    const eng::Variant pages = member(parsed.value, "numberOfPages");
    if (pages.is_num()) out.number_of_pages = int(std::clamp(pages.as_float(), -1.0, 10000.0));
    const eng::Variant levels = member(parsed.value, "levels");
    if (!levels.is(eng::VariantType::ARRAY)) return out;
    for (const eng::Variant& l : levels.as_array()) {
        if (out.levels.size() >= kMaxOnlineEntries) break;
        OnlineLevelEntry e;
        e.id = text_of(member(l, "_id"));
        if (!valid_level_id(e.id)) {
            eng::push_warning("LssBrowser: a listed level has no usable id; skipped");
            continue;
        }
        e.name = text_of(member(l, "name")).substr(0, 128);
        e.featured = text_of(member(l, "status")) == "Featured";
        e.author = text_of(member(member(l, "author"), "username")).substr(0, 64);
        const std::string d = text_of(member(l, "difficulty"));
        if (!d.empty()) e.difficulty = d;
        const eng::Variant rates = member(l, "rates");
        if (rates.is(eng::VariantType::ARRAY))
            for (const eng::Variant& r : rates.as_array())
                if (r.is_num() && std::isfinite(r.as_float()) && e.ratings.size() < 10000)
                    e.ratings.push_back(r.as_float());
        e.thumbnail_url = text_of(member(l, "thumbnail"));
        out.levels.push_back(std::move(e));
    }
    return out;
}

int difficulty_star_index(const std::string& name) {
    if (name == "Medium") return 2;
    if (name == "Hard") return 3;
    if (name == "Extreme") return 4;
    return 0;
}

int rating_star_x(int star, const std::vector<double>& ratings) {
    if (ratings.empty()) return 16;
    const double r = std::accumulate(ratings.begin(), ratings.end(), 0.0) / double(ratings.size());
    if (star > r) return 16;
    if (std::abs(star - r) >= 0.5) return 0;
    return 8;
}

LevelCodeReply level_text_from_code_reply(const std::string& body) {
    LevelCodeReply out;
    eng::JsonReadOptions opts;
    opts.max_depth = 64;
    const eng::JsonParse parsed = eng::json_parse(body, opts);
    if (!parsed.ok()) {
        out.error = "the level code reply is not JSON: " + parsed.error;
        return out;
    }
    const eng::Variant data = member(parsed.value, "levelData");
    const eng::Variant bytes = member(data, "data");
    if (bytes.is(eng::VariantType::ARRAY)) {
        const eng::Array& a = bytes.as_array();
        if (a.size() > kMaxLevelFileBytes) {
            out.error = "the level code is larger than a level file may be";
            return out;
        }
        out.text.reserve(a.size());
        for (const eng::Variant& b : a) {
            if (!b.is_num() || b.as_float() < 0 || b.as_float() > 255) {
                out.error = "the level code holds a value that is no byte";
                out.text.clear();
                return out;
            }
            out.text += char(int(b.as_float()));
        }
    } else if (data.is(eng::VariantType::STRING)) {
        out.text = data.as_string();
    } else {
        out.error = "the level code reply has no \"levelData\"";
    }
    return out;
}

bool store_downloaded_level(const std::string& id, const std::string& text, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    const std::string path = LssLevelInfo::downloaded_path(id);
    if (path.empty()) return fail("the level id \"" + id.substr(0, 80) + "\" cannot name a file");
    if (text.size() > kMaxLevelFileBytes) return fail("downloaded level " + id + " is too large");
    const LevelFileParse parsed = parse_level_file(text, "downloaded level " + id);
    if (!parsed.ok()) return fail(parsed.error);
    const eng::Variant levels = member(parsed.document, "Levels");
    if (!member(parsed.document, "Info").is(eng::VariantType::DICTIONARY) || !levels.is(eng::VariantType::ARRAY))
        return fail("downloaded level " + id + " is no level: it lacks \"Info\" or \"Levels\"");
    std::string write_error;
    if (!eng::fs::make_dirs(path.substr(0, path.find_last_of('/'))) ||
        !eng::fs::write_file_atomic(path, eng::json_sorted(parsed.document), &write_error))
        return fail("cannot write " + path + ": " + write_error);
    return true;
}

// ---------------------------------------------------------------------------------------------
// LssBrowser

void LssBrowser::bind(eng::ClassBuilder<LssBrowser>& b) {
    b.property("page_number", &LssBrowser::page_number);
    b.property("filter", &LssBrowser::filter);
    b.property("order", &LssBrowser::order);
    b.property("selected_lvl_idx", &LssBrowser::selected_lvl_idx);
    b.signal("closed", &LssBrowser::closed);
    b.signal("list_updated", &LssBrowser::list_updated);
    b.method("grab_levels", &LssBrowser::grab_levels);
    b.method("set_filter", &LssBrowser::set_filter);
    b.method("set_page", &LssBrowser::set_page);
    b.method("set_order", &LssBrowser::set_order);
}

eng::HttpRequest* LssBrowser::request() const {
    return dynamic_cast<eng::HttpRequest*>(find_child("HTTPRequest", false, false));
}

void LssBrowser::_ready() {
    if (root.empty()) root = lss_root();
    eng::HttpRequest* http = request();
    if (!http) {
        http = add_child(new eng::HttpRequest());
        http->set_name("HTTPRequest");
    }
    http->set_body_size_limit(kMaxListReplyBytes);
    http->request_completed.connect(
        this, [this](int result, int status, std::vector<std::string>, std::string body) {
            level_list_retrieved(result, status, body);
        });
}

void LssBrowser::grab_levels() {
    selected_lvl_idx = -1;
    eng::HttpRequest* http = request();
    if (!http) return;
    http->cancel_request();
    entries.clear();
    if (root.empty()) {
        message = "ERROR";
        eng::push_warning("LssBrowser: no level-sharing service is set (Services.json level_sharing_root)");
        return;
    }
    message = "LOADING";
    http->request(lss_list_url(root, filter, page_number, order, lss_game_id()));
}

void LssBrowser::level_list_retrieved(int result, int status, const std::string& body) {
    OnlineLevelListReply reply = parse_level_list(result == eng::HttpRequest::RESULT_SUCCESS ? status : 0, body);
    if (reply.overloaded) {
        message = "OVERLOAD";
    } else if (!reply.error.empty()) {
        message = "ERROR";
        eng::push_warning("LssBrowser: " + reply.error);
    } else {
        message.clear();
        entries = std::move(reply.levels);
        number_of_pages = reply.number_of_pages;
        setup_page_numbers();
    }
    list_updated.emit();
}

void LssBrowser::setup_page_numbers() {
    page_values.clear();
    for (int i = 1; i <= std::min(number_of_pages, 10000); ++i) page_values.push_back(std::to_string(i));
}

void LssBrowser::set_filter(int index) {
    filter = std::clamp(index, 0, 3);
    grab_levels();
}

void LssBrowser::set_page(int index) {
    page_number = std::max(index, 0) + 1;
    grab_levels();
}

void LssBrowser::set_order(int index) {
    order = index == 0 ? -1 : 1;
    grab_levels();
}

// ---------------------------------------------------------------------------------------------
// LssLevelInfo

void LssLevelInfo::bind(eng::ClassBuilder<LssLevelInfo>& b) {
    b.property("has_downloaded", &LssLevelInfo::has_downloaded);
    b.signal("downloaded", &LssLevelInfo::downloaded);
    b.method("download_level", &LssLevelInfo::download_level);
}

std::string LssLevelInfo::downloaded_path(const std::string& id) {
    if (!valid_level_id(id)) return "";
    const std::string folder = eng::fs::safe_user_path("custom_levels/downloaded");
    return folder.empty() ? "" : eng::fs::join_inside(folder, id + ".lvl");
}

eng::HttpRequest* LssLevelInfo::request() const {
    return dynamic_cast<eng::HttpRequest*>(find_child("DownloadRequest", false, false));
}

void LssLevelInfo::_ready() {
    if (root.empty()) root = lss_root();
    eng::HttpRequest* http = request();
    if (!http) {
        http = add_child(new eng::HttpRequest());
        http->set_name("DownloadRequest");
    }
    http->set_body_size_limit(kMaxCodeReplyBytes);
    http->request_completed.connect(
        this, [this](int result, int status, std::vector<std::string>, std::string body) {
            code_retrieved(result, status, body);
        });
}

void LssLevelInfo::download_level() {
    download_error.clear();
    if (!valid_level_id(level_id) || root.empty()) {
        download_error = "no level to download";
        return;
    }
    if (eng::HttpRequest* http = request()) {
        http->cancel_request();
        http->request(lss_code_url(root, level_id));
    }
}

void LssLevelInfo::code_retrieved(int result, int status, const std::string& body) {
    if (result != eng::HttpRequest::RESULT_SUCCESS || status != 200) {
        download_error = "the download of level " + level_id + " failed (status " + std::to_string(status) + ")";
    } else {
        const LevelCodeReply code = level_text_from_code_reply(body);
        if (!code.ok())
            download_error = "level " + level_id + ": " + code.error;
        else if (store_downloaded_level(level_id, code.text, &download_error))
            has_downloaded = true;
    }
    if (!download_error.empty()) {
        eng::push_warning("LssLevelInfo: " + download_error);
        if (Global* g = Global::get()) g->log_error("The level could not be downloaded");
        return;
    }
    downloaded.emit();
}

}  // namespace kestrin
