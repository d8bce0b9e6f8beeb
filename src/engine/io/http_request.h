// HttpRequest: one asynchronous HTTP GET at a time, driven from the main loop.
//
// The transfer runs inside libcurl's multi interface without threads; poll() advances it and
// is called every frame while a request runs (the node turns its per-frame step on by itself,
// so inside a tree nothing else is needed). request_completed is therefore always emitted on
// the main thread, from poll(). A URL without a scheme is fetched over https.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/node.h"

namespace eng {

class HttpRequest : public Node {
    ENG_CLASS(HttpRequest, Node)
public:
    enum Result {
        RESULT_SUCCESS = 0,
        RESULT_CANT_CONNECT,              // the connection was refused or could not be made
        RESULT_CANT_RESOLVE,              // the host name is unknown
        RESULT_CONNECTION_ERROR,          // the connection broke during the transfer
        RESULT_TLS_HANDSHAKE_ERROR,       // https could not be set up or the certificate is bad
        RESULT_NO_RESPONSE,               // the server closed without answering
        RESULT_BODY_SIZE_LIMIT_EXCEEDED,  // the body grew past body_size_limit
        RESULT_REQUEST_FAILED,            // anything else (bad URL, unsupported scheme...)
        RESULT_REDIRECT_LIMIT_REACHED,
        RESULT_TIMEOUT,
    };
    enum Error { OK = 0, ERR_BUSY = 1, ERR_INVALID_PARAMETER = 2, ERR_CANT_CONNECT = 3 };

    HttpRequest();
    ~HttpRequest() override;
    static void bind(ClassBuilder<HttpRequest>& b);

    // (result, HTTP status code or 0, response header lines "Name: value", body bytes).
    Signal<int, int, std::vector<std::string>, std::string> request_completed;

    // Starts a GET of url with extra header lines ("Name: value"). ERR_BUSY while another
    // request runs; ERR_INVALID_PARAMETER for an empty URL or a scheme other than http(s).
    int request(const std::string& url, const std::vector<std::string>& headers = {});
    // Stops the running request; request_completed is not emitted for it.
    void cancel_request();
    bool is_busy() const { return transfer_ != nullptr; }
    // Advances the running transfer; emits request_completed when it has ended.
    void poll();

    // Largest accepted body in bytes; -1 for no limit.
    void set_body_size_limit(int64_t bytes) { body_size_limit_ = bytes; }
    int64_t get_body_size_limit() const { return body_size_limit_; }
    // Whole-request time limit in seconds; 0 for none.
    void set_timeout(double seconds) { timeout_ = seconds; }
    double get_timeout() const { return timeout_; }
    // Redirects followed before RESULT_REDIRECT_LIMIT_REACHED; 0 follows none.
    void set_max_redirects(int n) { max_redirects_ = n; }
    int get_max_redirects() const { return max_redirects_; }

    // Per-frame step while a request runs: poll().
    void _process(double delta) override;
    // Leaving the tree cancels the running request (nothing would poll it any more).
    void _exit_tree() override;

private:
    struct Transfer;
    std::unique_ptr<Transfer> transfer_;
    int64_t body_size_limit_ = -1;
    double timeout_ = 0.0;
    int max_redirects_ = 8;
};

}  // namespace eng
