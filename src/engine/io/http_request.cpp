/*
 * Runs one HTTP GET at a time on libcurl's multi interface, without blocking the caller. request()
 * checks the URL, sets up a Transfer that owns the curl handles and received data, and turns on
 * per-frame processing; each poll() then lets curl work, and curl calls back into the Transfer
 * with headers and body. When curl reports the end, poll() maps its code to a Result, frees the
 * Transfer and emits request_completed. A non-null transfer_ is what marks the node as busy.
 */
#include "engine/io/http_request.h"

#include <curl/curl.h>

#include <mutex>

namespace eng {

ENG_REGISTER(HttpRequest)

namespace {
// curl's global setup has to come before the first handle is made, so request() calls this ahead
// of curl_multi_init; later calls do nothing.
void global_init() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}
}  // namespace

struct HttpRequest::Transfer {
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string body;
    std::vector<std::string> response_headers;
    int64_t limit = -1;
    bool over_limit = false;
    char error[CURL_ERROR_SIZE] = {};

    // The easy handle leaves the multi handle before either is freed, and the header list goes
    // last because curl keeps a pointer to it rather than a copy. The null tests let this clean up
    // a half-built Transfer when request() returns early.
    ~Transfer() {
        if (multi && easy) curl_multi_remove_handle(multi, easy);
        if (easy) curl_easy_cleanup(easy);
        if (multi) curl_multi_cleanup(multi);
        if (headers) curl_slist_free_all(headers);
    }

    static size_t on_body(char* data, size_t size, size_t n, void* self) {
        auto* t = static_cast<Transfer*>(self);
        size_t bytes = size * n;
        // With a limit of 100 and 90 bytes held, a chunk of 10 is accepted and one of 20 stops the
        // transfer. curl delivers decompressed data here, so the limit applies to the unpacked
        // size.
        if (t->limit >= 0 && t->body.size() + bytes > size_t(t->limit)) {
            t->over_limit = true;
            return 0;  // makes curl stop with CURLE_WRITE_ERROR
        }
        t->body.append(data, bytes);
        return bytes;
    }

    static size_t on_header(char* data, size_t size, size_t n, void* self) {
        auto* t = static_cast<Transfer*>(self);
        size_t bytes = size * n;
        // curl's buffer is not null-terminated, so the length must be given. The blank line that
        // closes the headers becomes empty after trimming and is dropped.
        std::string line(data, bytes);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        // A new status line (after a redirect or "100 Continue") starts a new header set.
        if (line.rfind("HTTP/", 0) == 0)
            t->response_headers.clear();
        else if (!line.empty())
            t->response_headers.push_back(std::move(line));
        return bytes;
    }
};

HttpRequest::HttpRequest() = default;
// Defined here, where Transfer is a complete type, because unique_ptr needs that to delete it.
HttpRequest::~HttpRequest() = default;

void HttpRequest::bind(ClassBuilder<HttpRequest>& b) {
    b.property("body_size_limit", &HttpRequest::get_body_size_limit, &HttpRequest::set_body_size_limit);
    b.property("timeout", &HttpRequest::get_timeout, &HttpRequest::set_timeout);
    b.property("max_redirects", &HttpRequest::get_max_redirects, &HttpRequest::set_max_redirects);
    b.method("request", &HttpRequest::request, {Variant(Array())});
    b.method("cancel_request", &HttpRequest::cancel_request);
    b.signal("request_completed", &HttpRequest::request_completed,
             {"result", "response_code", "headers", "body"});
}

int HttpRequest::request(const std::string& url_in, const std::vector<std::string>& headers) {
    if (transfer_) return ERR_BUSY;
    if (url_in.empty()) return ERR_INVALID_PARAMETER;
    std::string url = url_in;
    size_t scheme_end = url.find("://");
    if (scheme_end == std::string::npos) {
        url = "https://" + url;
    } else {
        std::string scheme = url.substr(0, scheme_end);
        // tolower is undefined for negative values, which a plain char may hold, hence the cast.
        // Only this copy is lowered; url keeps its spelling.
        for (auto& c : scheme) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (scheme != "http" && scheme != "https") return ERR_INVALID_PARAMETER;
    }
    global_init();
    auto t = std::make_unique<Transfer>();
    t->multi = curl_multi_init();
    t->easy = curl_easy_init();
    // Whichever handle was made is freed with t, and transfer_ stays null, so another request can
    // be tried.
    if (!t->multi || !t->easy) return ERR_CANT_CONNECT;
    t->limit = body_size_limit_;
    CURL* e = t->easy;
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // A secure request never follows a redirect down to plain http.
    bool secure = url.compare(0, 8, "https://") == 0 || url.compare(0, 8, "HTTPS://") == 0;
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    // Keeps curl from using signals for its timeouts, which would affect the whole process.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    // With following off, a 3xx answer is delivered as an ordinary response. Leaving it on with a
    // maximum of 0 would turn that answer into an error.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, max_redirects_ > 0 ? 1L : 0L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, long(max_redirects_));
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");  // whatever curl can decompress
    curl_easy_setopt(e, CURLOPT_USERAGENT, "Kestrin");
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->error);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::on_body);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::on_header);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
    // Lets curl give up early when the server announces a larger size; on_body catches bodies
    // whose size was not announced or that grow when unpacked.
    if (body_size_limit_ >= 0) curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(body_size_limit_));
    if (timeout_ > 0) curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, long(timeout_ * 1000.0));
    for (const auto& h : headers) t->headers = curl_slist_append(t->headers, h.c_str());
    if (t->headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
    if (curl_multi_add_handle(t->multi, e) != CURLM_OK) return ERR_CANT_CONNECT;
    // Stored only once every step has succeeded, so a failed start never looks busy. The move
    // leaves the Transfer at the same address, which the pointers given to curl depend on.
    transfer_ = std::move(t);
    set_process(true);
    return OK;
}

void HttpRequest::cancel_request() {
    // Destroying the Transfer aborts the connection; with no request running this does nothing.
    transfer_.reset();
    set_process(false);
}

void HttpRequest::_process(double) {
    poll();
}

void HttpRequest::_exit_tree() {
    cancel_request();
}

void HttpRequest::poll() {
    if (!transfer_) return;
    int running = 0;
    // Does whatever can be done without waiting, then returns; the callbacks run inside this call.
    curl_multi_perform(transfer_->multi, &running);
    int queued = 0;
    CURLMsg* msg = nullptr;
    bool done = false;
    CURLcode code = CURLE_OK;
    while ((msg = curl_multi_info_read(transfer_->multi, &queued)))
        if (msg->msg == CURLMSG_DONE && msg->easy_handle == transfer_->easy) {
            done = true;
            // Copied out because the message belongs to curl and does not outlive the handles.
            code = msg->data.result;
        }
    if (!done) return;

    long status = 0;
    curl_easy_getinfo(transfer_->easy, CURLINFO_RESPONSE_CODE, &status);
    int result = RESULT_REQUEST_FAILED;
    switch (code) {
        // This means only that the exchange completed: a 404 page also arrives as RESULT_SUCCESS,
        // with 404 as the status.
        case CURLE_OK:
            result = RESULT_SUCCESS;
            break;
        case CURLE_COULDNT_CONNECT:
            result = RESULT_CANT_CONNECT;
            break;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            result = RESULT_CANT_RESOLVE;
            break;
        case CURLE_OPERATION_TIMEDOUT:
            result = RESULT_TIMEOUT;
            break;
        case CURLE_FILESIZE_EXCEEDED:
            result = RESULT_BODY_SIZE_LIMIT_EXCEEDED;
            break;
        case CURLE_WRITE_ERROR:
            // on_body's refusal and other write failures share this curl code; the flag tells them
            // apart.
            result = transfer_->over_limit ? RESULT_BODY_SIZE_LIMIT_EXCEEDED : RESULT_REQUEST_FAILED;
            break;
        case CURLE_TOO_MANY_REDIRECTS:
            result = RESULT_REDIRECT_LIMIT_REACHED;
            break;
        case CURLE_GOT_NOTHING:
            result = RESULT_NO_RESPONSE;
            break;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
            result = RESULT_TLS_HANDSHAKE_ERROR;
            break;
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_PARTIAL_FILE:
            result = RESULT_CONNECTION_ERROR;
            break;
        default:
            result = RESULT_REQUEST_FAILED;
            break;
    }
    std::vector<std::string> headers;
    std::string body;
    if (result == RESULT_SUCCESS) {
        // Moved into locals because the Transfer is gone by the time the signal is emitted. On
        // failure the body stays empty, so partial data is not handed out.
        headers = std::move(transfer_->response_headers);
        body = std::move(transfer_->body);
    } else {
        // The text must be built before the reset, as the error buffer lives in the Transfer. curl
        // may leave that buffer empty, and then its general text for the code is used.
        push_warning("HTTP request failed: " +
                     std::string(transfer_->error[0] ? transfer_->error : curl_easy_strerror(code)));
        if (result == RESULT_BODY_SIZE_LIMIT_EXCEEDED) headers = std::move(transfer_->response_headers);
    }
    // The transfer is finished before the signal, so a handler may start the next request.
    transfer_.reset();
    // Has to come before the emit: afterwards it would switch off polling for a request the
    // handler had just started.
    set_process(false);
    request_completed.emit(result, int(status), headers, body);
}

}  // namespace eng
