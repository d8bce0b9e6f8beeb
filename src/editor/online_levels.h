// Online levels: the requests sent to the level-sharing service, the fields of its replies the
// game reads, the online list (LssBrowser) and the download of a level (LssLevelInfo).
//
// Replies are outside input: bodies are capped, a level id must be 1..64 characters of
// [A-Za-z0-9_-] before it names a file, list entries are capped, a downloaded level must be a
// level document (the codec's bounded parser) before it is written into
// custom_levels/downloaded/.
#pragma once

#include <string>
#include <vector>

#include "engine/core/node.h"
#include "engine/ui/containers.h"

namespace eng {
class HttpRequest;
}

namespace kestrin {

inline constexpr int64_t kMaxListReplyBytes = 4 << 20;
inline constexpr int64_t kMaxCodeReplyBytes = 48 << 20;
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

    void _ready() override;
    // Cancels a running request, empties the list and asks for the current page.
    void grab_levels();
    void level_list_retrieved(int result, int status, const std::string& body);
    void setup_page_numbers();
    void set_filter(int index);
    void set_page(int index);
    void set_order(int index);
    eng::HttpRequest* request() const;
};

// The online level view's download.
class LssLevelInfo : public eng::VBoxContainer {
    ENG_CLASS(LssLevelInfo, eng::VBoxContainer)
public:
    static void bind(eng::ClassBuilder<LssLevelInfo>& b);
    static inline std::string level_id;
    std::string root;
    bool has_downloaded = false;
    std::string download_error;
    eng::Signal<> downloaded;

    void _ready() override;
    // Asks for the code of level_id (nothing when the id is not valid).
    void download_level();
    void code_retrieved(int result, int status, const std::string& body);
    eng::HttpRequest* request() const;
    // custom_levels/downloaded/<id>.lvl, "" for an invalid id.
    static std::string downloaded_path(const std::string& id);
};

}  // namespace kestrin
