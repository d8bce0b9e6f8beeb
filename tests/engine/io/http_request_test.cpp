/*
 * Runs HttpRequest against a real HTTP server on the loopback interface, from a plain answer to
 * size caps, refused connections, cancelling and timeouts. A test starts a LoopbackServer, calls
 * request(), which only starts the transfer, and then polls until request_completed fires. run()
 * packs that wait into one call and hands back the captured Completion, or nothing if its time
 * bound passes. The last test never polls the request itself and lets the scene tree's frame step
 * drive it.
 */
#include "engine/io/http_request.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <thread>

#include "engine/core/scene_tree.h"

namespace {

using namespace eng;
using namespace std::chrono_literals;

// The arguments of one request_completed signal. The -1 defaults stay distinct from real outcomes,
// such as the status of 0 that a refused connection reports.
struct Completion {
    int result = -1;
    int status = -1;
    std::vector<std::string> headers;
    std::string body;
};

// A loopback server on an ephemeral port, run on its own thread for one test.
class LoopbackServer {
public:
    // Routes are registered before the listening thread starts, and the constructor returns only
    // once the server reports that it is running, so a test can send its first request at once.
    LoopbackServer() {
        server_.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("X-Kestrin", "yes");
            res.set_content("hello body", "text/plain");
        });
        // set_content knows the full size, so this answer announces 65536 bytes up front, far
        // above the 1000-byte cap one test sets.
        server_.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(64 * 1024, 'b'), "application/octet-stream");
        });
        // No Content-Length: the cap has to act on the bytes as they arrive.
        server_.Get("/stream", [](const httplib::Request&, httplib::Response& res) {
            // httplib calls the provider repeatedly with the number of bytes sent so far. Sixteen
            // chunks of 4096 bytes bring the offset to 65536, where done() ends the body.
            res.set_chunked_content_provider("application/octet-stream",
                                             [](size_t offset, httplib::DataSink& sink) {
                                                 static const std::string chunk(4096, 's');
                                                 if (offset >= 64 * 1024) {
                                                     sink.done();
                                                     return true;
                                                 }
                                                 return sink.write(chunk.data(), chunk.size());
                                             });
        });
        server_.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            // Holds the answer back for at least 200 * 10 ms = 2 s, but looks at stopping_ on each
            // turn so that tearing down the server does not have to wait that long.
            for (int i = 0; i < 200 && !stopping_; ++i) std::this_thread::sleep_for(10ms);
            res.set_content("late", "text/plain");
        });
        // Binding happens before the thread exists, so port_ is settled before url() can read it.
        // listen_after_bind() then blocks its thread until stop() is called.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(1ms);
    }
    // The flag goes first so that a /slow handler still sleeping gives up early; stop() then ends
    // the listen loop and lets join() return. Destroying a std::thread that was not joined would
    // terminate the program.
    ~LoopbackServer() {
        stopping_ = true;
        server_.stop();
        thread_.join();
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    httplib::Server server_;
    int port_ = 0;
    // Atomic because the test's thread sets it while a handler on a server thread reads it.
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

// Polls until the request completes or the time bound passes.
std::optional<Completion> run(HttpRequest& req, std::chrono::milliseconds bound = 5000ms) {
    // Stays empty if the bound passes without a completion, so callers assert on the result before
    // they look inside it.
    std::optional<Completion> got;
    uint64_t c = req.request_completed.connect(
        [&](int result, int status, std::vector<std::string> headers, std::string body) {
            got = Completion{result, status, std::move(headers), std::move(body)};
        });
    auto end = std::chrono::steady_clock::now() + bound;
    while (!got && std::chrono::steady_clock::now() < end) {
        req.poll();
        std::this_thread::sleep_for(2ms);
    }
    // The lambda refers to the local variable got, so the connection must be gone before this
    // function returns. This also lets a test call run() several times on one request object.
    req.request_completed.disconnect(c);
    return got;
}

// A port on loopback that nothing listens on: bound then closed.
int closed_port() {
    // addr{} leaves the port at 0, which makes the system pick a free one; getsockname() reads the
    // choice back. The socket never listens, so connecting to the port afterwards is refused.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

TEST(HttpRequest, StatusHeadersAndBodyOfAnswers) {
    LoopbackServer server;
    HttpRequest req;
    // request() returns OK once the transfer is started, not when it is finished. The second call
    // is turned away with ERR_BUSY and must leave the first one undisturbed, which the checks on
    // its answer confirm.
    ASSERT_EQ(req.request(server.url("/hello")), HttpRequest::OK);
    EXPECT_TRUE(req.is_busy());
    EXPECT_EQ(req.request(server.url("/hello")), HttpRequest::ERR_BUSY);
    auto ok = run(req);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->result, HttpRequest::RESULT_SUCCESS);
    EXPECT_EQ(ok->status, 200);
    EXPECT_EQ(ok->body, "hello body");
    // Each header arrives as one "Name: value" string.
    EXPECT_NE(std::find(ok->headers.begin(), ok->headers.end(), "X-Kestrin: yes"), ok->headers.end());
    EXPECT_FALSE(req.is_busy());

    // A finished request object can be used again. A 404 still counts as RESULT_SUCCESS, because
    // the result tells whether an answer came back and the status tells what the server said.
    ASSERT_EQ(req.request(server.url("/missing")), HttpRequest::OK);
    auto missing = run(req);
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->result, HttpRequest::RESULT_SUCCESS);
    EXPECT_EQ(missing->status, 404);
}

TEST(HttpRequest, BodyCapRefusedConnectionAndBadUrls) {
    LoopbackServer server;
    HttpRequest req;
    // The cap stays set across requests, so it covers both /big and /stream. Going over it gives
    // an empty body, not the first 1000 bytes.
    req.set_body_size_limit(1000);
    ASSERT_EQ(req.request(server.url("/big")), HttpRequest::OK);
    auto big = run(req);
    ASSERT_TRUE(big);
    EXPECT_EQ(big->result, HttpRequest::RESULT_BODY_SIZE_LIMIT_EXCEEDED);
    EXPECT_TRUE(big->body.empty());

    ASSERT_EQ(req.request(server.url("/stream")), HttpRequest::OK);
    auto streamed = run(req);
    ASSERT_TRUE(streamed);
    EXPECT_EQ(streamed->result, HttpRequest::RESULT_BODY_SIZE_LIMIT_EXCEEDED);
    EXPECT_TRUE(streamed->body.empty());
    // A limit of -1 lifts the cap, and the same stream now arrives whole.
    req.set_body_size_limit(-1);
    ASSERT_EQ(req.request(server.url("/stream")), HttpRequest::OK);
    auto whole = run(req);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->result, HttpRequest::RESULT_SUCCESS);
    EXPECT_EQ(whole->body.size(), 64u * 1024u);

    // The URL is well formed, so request() accepts it and the failure only shows up in the
    // completion, with status 0 because no HTTP answer was received.
    ASSERT_EQ(req.request("http://127.0.0.1:" + std::to_string(closed_port()) + "/"), HttpRequest::OK);
    auto refused = run(req);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->result, HttpRequest::RESULT_CANT_CONNECT);
    EXPECT_EQ(refused->status, 0);

    // An empty URL or a scheme other than HTTP is refused by the call itself, so nothing is
    // started and the object stays idle.
    EXPECT_EQ(req.request(""), HttpRequest::ERR_INVALID_PARAMETER);
    EXPECT_EQ(req.request("file:///etc/passwd"), HttpRequest::ERR_INVALID_PARAMETER);
    EXPECT_EQ(req.request("ftp://127.0.0.1/"), HttpRequest::ERR_INVALID_PARAMETER);
    EXPECT_FALSE(req.is_busy());
}

TEST(HttpRequest, CancelAndTimeoutEndASlowRequest) {
    LoopbackServer server;
    HttpRequest req;
    int completions = 0;
    req.request_completed.connect([&](int, int, std::vector<std::string>, std::string) { ++completions; });
    ASSERT_EQ(req.request(server.url("/slow")), HttpRequest::OK);
    // Roughly 20 ms of polling, well inside the 2 s that /slow takes, so the cancel lands while
    // the request is still under way.
    for (int i = 0; i < 10; ++i) {
        req.poll();
        std::this_thread::sleep_for(2ms);
    }
    req.cancel_request();
    EXPECT_FALSE(req.is_busy());
    // Polling on after the cancel shows that no late completion is delivered for the dropped
    // request.
    for (int i = 0; i < 10; ++i) req.poll();
    EXPECT_EQ(completions, 0);

    // The timeout has to end the request before the server's answer at 2 s and before run() gives
    // up at 5 s.
    req.set_timeout(0.2);
    ASSERT_EQ(req.request(server.url("/slow")), HttpRequest::OK);
    auto timed_out = run(req);
    ASSERT_TRUE(timed_out);
    EXPECT_EQ(timed_out->result, HttpRequest::RESULT_TIMEOUT);
    // The counter stayed connected beside run()'s own handler: the cancelled request added nothing
    // and the timed-out one added exactly one.
    EXPECT_EQ(completions, 1);
}

TEST(HttpRequest, CompletesFromTheTreesFrameStep) {
    LoopbackServer server;
    SceneTree tree;
    auto* req = new HttpRequest();
    tree.get_root()->add_child(req);
    std::optional<Completion> got;
    req->request_completed.connect([&](int result, int status, std::vector<std::string>, std::string body) {
        got = Completion{result, status, {}, std::move(body)};
    });
    ASSERT_EQ(req->request(server.url("/hello")), HttpRequest::OK);
    // Frame processing is on while a request is running and off again once it completes, as the
    // last check confirms.
    EXPECT_TRUE(req->is_processing());
    auto end = std::chrono::steady_clock::now() + 5s;
    while (!got && std::chrono::steady_clock::now() < end) {
        // Takes the place of poll(): stepping the tree at 60 frames per second must be enough to
        // deliver the signal.
        tree.process_step(1.0 / 60.0);
        std::this_thread::sleep_for(2ms);
    }
    ASSERT_TRUE(got);
    EXPECT_EQ(got->status, 200);
    EXPECT_EQ(got->body, "hello body");
    EXPECT_FALSE(req->is_processing());
}

}  // namespace
