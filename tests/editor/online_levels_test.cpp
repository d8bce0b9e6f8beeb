// Online levels against a loopback stand-in for the level-sharing service: the list request and
// its reply, the rating stars, downloads in both reply shapes, thumbnails and descriptions, with
// bad replies refused.
#include "editor/online_levels.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "editor/level_document.h"
#include "editor/level_editor.h"
#include "engine/core/scene_tree.h"
#include "engine/ui/picture_rects.h"
#include "engine/io/files.h"
#include "engine/io/http_request.h"
#include "engine/io/image_codec.h"
#include "engine/ui/label.h"

namespace kestrin {
namespace {

using namespace std::chrono_literals;

// One level document served in both reply shapes. It holds quotes but no backslashes or control
// characters, so the text route can embed it in JSON by escaping the quotes alone.
constexpr const char* kLevelText =
    R"({"Info":{"Name":"SKY","Author":"ORLA","Description":"","Difficulty":1},"Levels":[{},{},{},{},{}],"Version":"1"})";

// Runs the server on its own thread and a free loopback port. Routes are registered before
// listening starts. The list handler stores last_query_ on a server thread, so a test reads it
// after pump has seen the answer, not while a request is under way.
class Service {
public:
    Service() {
        server_.Get("/api/levels/filter/get", [this](const httplib::Request& req, httplib::Response& res) {
            last_query_ = "get?game=" + req.get_param_value("game") + "&authors=" + req.get_param_value("authors") +
                          "&sort=" + req.get_param_value("sort") + "&page=" + req.get_param_value("page") +
                          "&sortType=" + req.get_param_value("sortType");
            // Sent as plain text with the default success status, so the status code cannot give
            // the overload away and the browser has to tell it from the reply itself.
            if (req.get_param_value("page") == "9") {
                res.set_content("Too many requests, please slow down!", "text/plain");
            } else if (req.get_param_value("page") == "8") {
                res.status = 500;
            } else {
                // Three entries: the first is whole apart from a null thumbnail, the second id
                // holds path separators, and the third has a string where the author object
                // belongs.
                res.set_content(R"({"numberOfPages":3,"levels":[
                    {"name":"Sky Road","status":"Featured","author":{"username":"orla"},"difficulty":"Hard",
                     "_id":"abc123","rates":[3,4],"thumbnail":null},
                    {"name":"Sneaky","_id":"../../etc","rates":[]},
                    {"name":"Plain","_id":"def-456","author":"not an object","difficulty":"Odd"}]})",
                                "application/json");
            }
        });
        server_.Get("/api/levels/bytes/code", [](const httplib::Request&, httplib::Response& res) {
            std::string bytes;
            // Going through unsigned char keeps the numbers within 0 to 255. The leading brace and
            // quote become 123,34.
            for (unsigned char c : std::string(kLevelText)) bytes += (bytes.empty() ? "" : ",") + std::to_string(c);
            res.set_content(R"({"levelData":{"type":"Buffer","data":[)" + bytes + "]}}", "application/json");
        });
        server_.Get("/api/levels/text/code", [](const httplib::Request&, httplib::Response& res) {
            std::string escaped;
            for (char c : std::string(kLevelText)) escaped += c == '"' ? std::string("\\\"") : std::string(1, c);
            res.set_content(R"({"levelData":")" + escaped + "\"}", "application/json");
        });
        server_.Get("/api/levels/junk/code", [](const httplib::Request&, httplib::Response& res) {
            // 300 does not fit in a byte, so the array cannot be turned back into text.
            res.set_content(R"({"levelData":{"data":[300,1]}})", "application/json");
        });
        server_.Get("/api/levels/notalevel/code", [](const httplib::Request&, httplib::Response& res) {
            // Well-formed JSON inside the string, but an array where a level is an object.
            res.set_content(R"({"levelData":"[1,2,3]"})", "application/json");
        });
        server_.Get("/api/levels/text", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"level":{"description":"two pipes and a door"}})", "application/json");
        });
        server_.Get("/api/levels/bytes", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"level":{"description":7}})", "application/json");
        });
        server_.Get("/thumb/good.webp", [](const httplib::Request&, httplib::Response& res) {
            // A PNG behind a .webp name: the bytes decide.
            res.set_content(eng::encode_png(eng::Image(6, 4, eng::Image::rgba(9, 8, 7))), "image/webp");
        });
        server_.Get("/thumb/bad.png", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("not a picture", "image/png");
        });
        // Binding before the thread starts fixes the port number first, so root() can be used as
        // soon as the constructor returns. The wait that follows holds the constructor until the
        // server is running.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(1ms);
    }
    ~Service() {
        // Stopping makes listen_after_bind return; joining first would wait forever, and
        // destroying a thread still joinable ends the program.
        server_.stop();
        thread_.join();
    }
    std::string root() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::string last_query_;

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

// Polls the request until it has answered (bounded, so a broken server cannot hang the test).
void pump(eng::HttpRequest* http) {
    ASSERT_NE(http, nullptr);
    // 2500 turns with a 2 ms sleep give a limit of roughly five seconds. A failed ASSERT here
    // leaves pump alone, and the calling test carries on.
    for (int i = 0; i < 2500 && http->is_busy(); ++i) {
        http->poll();
        std::this_thread::sleep_for(2ms);
    }
    ASSERT_FALSE(http->is_busy());
}

// Points the user directory at a fresh temporary one for the length of a test, so downloads land
// under dir. The old setting is restored before the directory is deleted.
class OnlineLevels : public ::testing::Test {
public:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so the template must be a writable array.
        char tmpl[] = "/tmp/kestrin-online-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        old_user = eng::fs::user_dir();
        eng::fs::set_user_dir(dir);
    }
    void TearDown() override {
        eng::fs::set_user_dir(old_user);
        eng::fs::remove_all(dir);
    }
    std::string dir, old_user;
};

TEST(OnlineLevelRequests, AddressesAndStarsFollowTheTables) {
    // The arguments after the root are filter, page, sortType and game. Filter 2 sorts by plays
    // and 3 by rating, while 0 uses the featured address, which has no sort part.
    EXPECT_EQ(lss_list_url("http://r", 2, 3, -1, 7),
              "http://r/api/levels/filter/get?game=7&authors=1&sort=plays&page=3&sortType=-1");
    EXPECT_EQ(lss_list_url("http://r", 0, 1, 0, 0), "http://r/api/levels/filter/featured?game=0&authors=1&page=1&sortType=0");
    EXPECT_EQ(lss_list_url("http://r", 3, 1, 1, 0), "http://r/api/levels/filter/get?game=0&authors=1&sort=rating&page=1&sortType=1");
    EXPECT_EQ(lss_code_url("http://r", "abc"), "http://r/api/levels/abc/code");
    struct Case {
        std::vector<double> ratings;
        std::vector<int> xs;
    } cases[] = {{{3, 4}, {0, 0, 0, 0, 16}}, {{3, 3}, {0, 0, 0, 8, 16}}, {{3, 5}, {0, 0, 0, 0, 8}}, {{}, {16, 16, 16, 16, 16}}};
    // An x of 0, 8 or 16 is expected for a star. Ratings 3 and 3 give 8 at the fourth star and 16
    // at the fifth; 3 and 5 move the 8 to the fifth; no ratings give 16 throughout.
    for (const Case& c : cases)
        for (int i = 0; i < 5; ++i) EXPECT_EQ(rating_star_x(i, c.ratings), c.xs[size_t(i)]) << i;
    EXPECT_EQ(difficulty_star_index("Medium"), 2);
    EXPECT_EQ(difficulty_star_index("Odd"), 0);
    // An id becomes part of an address and of a file name, so separators, spaces, the empty string
    // and letters outside ASCII are refused.
    for (const char* bad : {"", "../x", "a/b", "a b", "é"}) EXPECT_FALSE(valid_level_id(bad)) << bad;
    EXPECT_TRUE(valid_level_id("6512ab-c_d"));
}

TEST_F(OnlineLevels, TheListIsFetchedParsedAndItsFailuresShown) {
    Service service;
    LssBrowser browser;
    browser.root = service.root();
    browser._ready();
    // Set before set_page, whose request is built from the filter; 2 shows up as sort=plays in the
    // query.
    browser.filter = 2;
    browser.set_page(2);  // page 3
    EXPECT_EQ(browser.message, "LOADING");
    pump(browser.request());
    EXPECT_EQ(service.last_query_, "get?game=0&authors=1&sort=plays&page=3&sortType=0");
    EXPECT_EQ(browser.message, "");
    ASSERT_EQ(browser.entries.size(), 2u);  // the entry whose id would climb out is dropped
    EXPECT_EQ(browser.entries[0].name, "Sky Road");
    EXPECT_TRUE(browser.entries[0].featured);
    EXPECT_EQ(browser.entries[0].author, "orla");
    EXPECT_EQ(browser.entries[0].difficulty, "Hard");
    EXPECT_EQ(browser.entries[0].ratings, (std::vector<double>{3, 4}));
    EXPECT_EQ(browser.entries[0].thumbnail_url, "");
    EXPECT_EQ(browser.entries[1].id, "def-456");
    EXPECT_EQ(browser.entries[1].author, "");
    EXPECT_EQ(browser.page_values, (std::vector<std::string>{"1", "2", "3"}));

    // set_page does not hold the index to the three known pages, so page 9 can be asked for.
    browser.set_page(8);  // page 9: the overload answer
    pump(browser.request());
    EXPECT_EQ(browser.message, "OVERLOAD");
    EXPECT_TRUE(browser.entries.empty());
    browser.set_page(7);  // page 8: a server error
    pump(browser.request());
    EXPECT_EQ(browser.message, "ERROR");
    EXPECT_TRUE(browser.entries.empty());
}

TEST_F(OnlineLevels, BothReplyShapesStoreTheSameDocumentAndBadRepliesStoreNothing) {
    Service service;
    LssLevelInfo info;
    info.root = service.root();
    info._ready();
    std::string stored[2];
    int i = 0;
    for (const char* id : {"bytes", "text"}) {
        LssLevelInfo::level_id = id;
        // Cleared so that the check below reflects this download and not the one before.
        info.has_downloaded = false;
        info.download_level();
        pump(info.request());
        EXPECT_TRUE(info.has_downloaded) << id << ": " << info.download_error;
        auto text = eng::fs::read_file(dir + "/custom_levels/downloaded/" + id + ".lvl");
        ASSERT_TRUE(text) << id;
        stored[i++] = *text;
    }
    EXPECT_EQ(stored[0], stored[1]);
    // Equal files could still be equally wrong, so the stored text is also parsed and its name
    // read.
    EXPECT_EQ(read_level_info(parse_level_file(stored[0], "x").document).name, "SKY");

    // junk has a byte of 300, notalevel holds an array, and missing has no route, so the server
    // answers 404.
    for (const char* id : {"junk", "notalevel", "missing"}) {
        LssLevelInfo::level_id = id;
        info.has_downloaded = false;
        info.download_level();
        pump(info.request());
        EXPECT_FALSE(info.has_downloaded) << id;
        EXPECT_FALSE(info.download_error.empty()) << id;
        EXPECT_FALSE(eng::fs::exists(dir + "/custom_levels/downloaded/" + std::string(id) + ".lvl")) << id;
    }
    std::string error;
    // From custom_levels/downloaded, ../escape would lead to custom_levels/escape.lvl, the path
    // tested next.
    EXPECT_FALSE(store_downloaded_level("../escape", kLevelText, &error));
    EXPECT_FALSE(eng::fs::exists(dir + "/custom_levels/escape.lvl"));
}

TEST_F(OnlineLevels, ThumbnailsAreCachedAndStoredBesideTheirDownloadOnly) {
    Service service;
    // The cache is static and outlives the test, so it is emptied before and after use.
    OnlineLevelContainer::cached_thumbnails.clear();
    struct Case {
        const char* id;
        const char* thumb;
        bool cached;
    } cases[] = {{"text", "/thumb/good.webp", true}, {"bytes", "/thumb/bad.png", false}};
    for (const Case& c : cases) {
        OnlineLevelContainer entry;
        auto* icon = new eng::TextureRect();
        icon->set_name("LevelIcon");
        entry.add_child(icon);
        entry.level_id = c.id;
        entry.thumbnail_url = service.root() + c.thumb;
        // Outside the tree nothing is asked for: the request goes out as the entry is shown.
        entry.setup_visuals();
        EXPECT_FALSE(entry.thumbnail_request()->is_busy());
        eng::SceneTree tree;
        tree.set_root(std::make_unique<eng::Node>());
        tree.get_root()->add_child(&entry);
        pump(entry.thumbnail_request());
        EXPECT_EQ(OnlineLevelContainer::cached_thumbnails.count(c.id), c.cached ? 1u : 0u) << c.id;
        EXPECT_EQ(bool(icon->get_texture()), c.cached) << c.id;
        // entry lives on the stack. remove_child hands back ownership, and release drops it
        // without deleting, which would otherwise destroy entry twice.
        tree.get_root()->remove_child(&entry).release();

        LssLevelInfo info;
        info.root = service.root();
        info._ready();
        LssLevelInfo::level_id = c.id;
        // The level itself downloads in both cases; a PNG is written beside it only for the id
        // found in the thumbnail cache.
        info.download_level();
        pump(info.request());
        ASSERT_TRUE(info.has_downloaded) << info.download_error;
        const std::string png = dir + "/custom_levels/downloaded/thumbnails/" + c.id + ".png";
        EXPECT_EQ(eng::fs::exists(png), c.cached) << c.id;
    }
    auto bytes = eng::fs::read_file(dir + "/custom_levels/downloaded/thumbnails/text.png");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(eng::decode_image(*bytes).image.width, 6);
    OnlineLevelContainer::cached_thumbnails.clear();
}

TEST_F(OnlineLevels, TheViewFetchesADescriptionOnceAndKeepsItsDetails) {
    Service service;
    LssLevelInfo::saved_stuff.reset();
    LssLevelInfo info;
    info.root = service.root();
    auto* description = new eng::Label();
    description->set_name("LSSDescription");
    info.add_child(description);
    info._ready();
    OnlineLevelEntry e;
    e.id = "text";
    e.name = "Two Pipes";
    info.open(e);
    EXPECT_EQ(description->get_text(), "Fetching Description...");
    EXPECT_FALSE(info.has_downloaded);
    pump(info.description_request());
    EXPECT_EQ(description->get_text(), "two pipes and a door");  // no font loaded: kept as sent
    ASSERT_TRUE(LssLevelInfo::saved_stuff);
    EXPECT_EQ(LssLevelInfo::saved_stuff->description, "two pipes and a door");
    // Opened again for the same level (after playing it), the saved text is shown at once.
    description->set_text("");
    info.open(e);
    EXPECT_FALSE(info.description_request()->is_busy());
    EXPECT_EQ(description->get_text(), "two pipes and a door");

    // A reply of the wrong shape leaves the notice and saves nothing; another level's details
    // replace the saved ones.
    e.id = "bytes";
    info.open(e);
    pump(info.description_request());
    EXPECT_EQ(description->get_text(), "Fetching Description...");
    EXPECT_FALSE(info.description_error.empty());
    EXPECT_EQ(LssLevelInfo::saved_stuff->level.id, "bytes");
    // No description is saved, so the wrong-shaped reply cannot pass for fetched text when the
    // level is opened again.
    EXPECT_FALSE(LssLevelInfo::saved_stuff->description);
    EXPECT_FALSE(parse_description(404, "{}").ok());
    const std::string long_text = R"({"level":{"description":")" + std::string(5000, 'x') + R"("}})";
    // The 5000 characters are cut to the limit, not refused.
    EXPECT_EQ(parse_description(200, long_text).description.size(), kMaxDescriptionChars);

    // Playing needs the downloaded file; once there it becomes the editor's level.
    EXPECT_FALSE(info.play_level());
    info.download_level();
    pump(info.request());
    ASSERT_TRUE(info.play_level()) << info.download_error;
    // Name and author come from the Info part of the downloaded file, not from the list entry,
    // which was called Two Pipes.
    EXPECT_EQ(LevelEditor::level_name, "SKY");
    EXPECT_EQ(LevelEditor::level_author, "ORLA");
    LssLevelInfo::saved_stuff.reset();
}

}  // namespace
}  // namespace kestrin
