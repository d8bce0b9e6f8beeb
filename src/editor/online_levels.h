// Online levels: the requests sent to the level-sharing service, the fields of its replies the
// game reads, the online list (LssBrowser) with its entries (OnlineLevelContainer), and the
// online level view (LssLevelInfo) that fetches a description, downloads a level and plays it.
//
// Replies are outside input, and every one is checked: a status other than 200 or a body that
// is not the expected JSON shape is refused (with a message naming the request); bodies are
// capped per request; texts are cut to a fixed length; a level id must be 1..64 characters of
// [A-Za-z0-9_-] before it names a file; list entries, ratings and page counts are capped; a
// thumbnail is decoded from its bytes with a size limit; a downloaded level must be a level
// document (the codec's bounded parser) before it is written into custom_levels/downloaded/,
// and every file written stays inside that folder.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/node.h"
#include "engine/io/texture.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"

namespace eng {
class HttpRequest;
}

namespace kestrin {

inline constexpr int64_t kMaxListReplyBytes = 4 << 20;
inline constexpr int64_t kMaxCodeReplyBytes = 48 << 20;
inline constexpr int64_t kMaxDescriptionReplyBytes = 1 << 20;
inline constexpr int64_t kMaxThumbnailReplyBytes = 4 << 20;
inline constexpr int kMaxThumbnailSide = 1024;
inline constexpr size_t kMaxCachedThumbnails = 256;
inline constexpr size_t kMaxDescriptionChars = 2000;
inline constexpr int kMaxPages = 10000;
inline constexpr size_t kMaxOnlineEntries = 200;
inline constexpr const char* kOverloadText = "Too many requests, please slow down!";

// The service's site root (Services.json "level_sharing_root"; "" when not set) and game id.
std::string lss_root();
int lss_game_id();
// <root>/api/levels/filter/<kind>game=<id>&authors=1<sort>&page=<page>&sortType=<order>.
std::string lss_list_url(const std::string& root, int filter, int page, int order, int game_id);
std::string lss_description_url(const std::string& root, const std::string& level_id);
std::string lss_code_url(const std::string& root, const std::string& level_id);
std::string lss_page_url(const std::string& root, const std::string& level_id);
// True for 1..64 characters of letters, digits, '_' and '-'.
bool valid_level_id(const std::string& id);

struct OnlineLevelEntry {
    std::string name, author, id, thumbnail_url;
    std::string difficulty = "Easy";
    bool featured = false;
    std::vector<double> ratings;
};
struct OnlineLevelListReply {
    std::vector<OnlineLevelEntry> levels;
    int number_of_pages = -1;
    bool overloaded = false;
    std::string error;  // a status other than 200, or a body that is no list
    bool ok() const { return error.empty() && !overloaded; }
};
// Reads a list reply; entries without a valid id are skipped with a warning.
OnlineLevelListReply parse_level_list(int status, const std::string& body);
// The description of a description reply ({"level": {"description": ...}}), cut to
// kMaxDescriptionChars; `error` says why there is none.
struct DescriptionReply {
    std::string description, error;
    bool ok() const { return error.empty(); }
};
DescriptionReply parse_description(int status, const std::string& body);
// "Easy" 0, "Medium" 2, "Hard" 3, "Extreme" 4; another name counts as "Easy".
int difficulty_star_index(const std::string& name);
// x on the rating star sheet for star i: 16 empty, 0 full, 8 half (the mean of the ratings).
int rating_star_x(int star, const std::vector<double>& ratings);

struct LevelCodeReply {
    std::string text;   // the level file's text
    std::string error;  // why there is none
    bool ok() const { return error.empty(); }
};
// "levelData" of a code reply: an object whose "data" is an array of byte values, or the text.
LevelCodeReply level_text_from_code_reply(const std::string& body);
// Checks that the text is a level document and writes it, compact with sorted keys, to
// custom_levels/downloaded/<id>.lvl. False with `error` otherwise.
bool store_downloaded_level(const std::string& level_id, const std::string& level_text, std::string* error);

// One entry of the online list, and the big display of the online level view.
class OnlineLevelContainer : public eng::Button {
    ENG_CLASS(OnlineLevelContainer, eng::Button)
public:
    static void bind(eng::ClassBuilder<OnlineLevelContainer>& b);
    std::string level_name, level_author, level_id, thumbnail_url;
    eng::Ref<eng::Texture2D> level_thumbnail;
    std::vector<double> ratings;
    std::string difficulty = "Easy";
    bool featured = false;
    // The rating stars: full at x 0, half at x 8, empty at x 16.
    static constexpr const char* RATING_STARS = "Assets/Sprites/UI/RatingStars.png";
    // Thumbnails by level id, kept for the rest of the run (at most kMaxCachedThumbnails).
    static inline std::map<std::string, eng::Ref<eng::Texture2D>> cached_thumbnails;
    static void cache_thumbnail(const std::string& id, const eng::Ref<eng::Texture2D>& picture);
    eng::Signal<OnlineLevelContainer*> level_selected;

    void set_entry(const OnlineLevelEntry& e);
    OnlineLevelEntry entry() const;
    void _ready() override;
    // Name, author, featured tint, difficulty and rating stars, and the thumbnail (from the
    // cache, else asked for once).
    void setup_visuals();
    void thumbnail_retrieved(int result, int status, const std::string& body);
    eng::HttpRequest* thumbnail_request();

protected:
    void _pressed() override { level_selected.emit(this); }

private:
    std::string requested_url_;
    void show_thumbnail_state(bool loading, bool error);
};

// The online level list.
class LssBrowser : public eng::VBoxContainer {
    ENG_CLASS(LssBrowser, eng::VBoxContainer)
public:
    static void bind(eng::ClassBuilder<LssBrowser>& b);
    int page_number = 1;
    int filter = 0;
    int order = 0;
    int selected_lvl_idx = -1;
    static inline int number_of_pages = -1;
    // The site root the requests use (lss_root() unless a test sets another).
    std::string root;
    std::vector<OnlineLevelEntry> entries;
    std::vector<std::string> page_values;
    std::string message;  // "", "ERROR", "OVERLOAD" or "LOADING"
    eng::Signal<> closed, list_updated;
    eng::Signal<OnlineLevelContainer*> level_selected;

    void _ready() override;
    void _physics_process(double delta) override;
    // Shows the list (fetching when asked), focuses the chosen entry or RefreshList a tick
    // later and watches "ui_back".
    void open(bool refresh = true);
    void close();
    // The entry nodes of the last reply, in order.
    std::vector<OnlineLevelContainer*> containers() const;
    // An entry was chosen: its position is remembered and level_selected emitted.
    void show_info(OnlineLevelContainer* entry);
    // Cancels a running request, empties the list and asks for the current page.
    void grab_levels();
    void level_list_retrieved(int result, int status, const std::string& body);
    void setup_page_numbers();
    void set_filter(int index);
    void set_page(int index);
    void set_order(int index);
    eng::HttpRequest* request() const;

private:
    void clear_entries();
    void show_messages();
    int watch_in_ = -1;
    bool watching_ = false;
};

// The online level view.
class LssLevelInfo : public eng::VBoxContainer {
    ENG_CLASS(LssLevelInfo, eng::VBoxContainer)
public:
    static void bind(eng::ClassBuilder<LssLevelInfo>& b);
    static inline std::string level_id;
    // The shown level's details, kept across scenes so that the view comes back after play.
    struct SavedStuff {
        OnlineLevelEntry level;
        eng::Ref<eng::Texture2D> level_thumbnail;
        std::optional<std::string> description;
    };
    static inline std::optional<SavedStuff> saved_stuff;
    std::string root;
    bool has_downloaded = false;
    std::string download_error, description_error;
    OnlineLevelEntry container_to_play;
    eng::Signal<> downloaded, closed, level_play;

    void _ready() override;
    void _physics_process(double delta) override;
    // Shows the level of the entry (or the saved details), asks for its description unless
    // the details are saved, and offers Download or Play.
    void open(const OnlineLevelEntry& entry, const eng::Ref<eng::Texture2D>& thumbnail = {});
    void close();
    void description_retrieved(int result, int status, const std::string& body);
    // Asks for the code of level_id (nothing when the id is not valid).
    void download_level();
    void code_retrieved(int result, int status, const std::string& body);
    // The downloaded file becomes the editor's level (its name and author too); level_play.
    // False, with the error shown, when the file cannot be read.
    bool play_level();
    // The level's web page in the system browser.
    bool open_lss();
    eng::HttpRequest* request() const;
    eng::HttpRequest* description_request() const;
    // custom_levels/downloaded/<id>.lvl, "" for an invalid id.
    static std::string downloaded_path(const std::string& id);
    // custom_levels/downloaded/thumbnails/<id>.png, "" for an invalid id.
    static std::string thumbnail_path(const std::string& id);

private:
    int watch_in_ = -1;
    bool watching_ = false;
    void show_download_state();
};

}  // namespace kestrin
