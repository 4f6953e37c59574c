#pragma once
// What the server knows of the client on one connection, changed only by
// what the client has said or done: who it is, what its request line asked
// for, how far its request has come, and whether it has gone.
#include <atomic>
#include <string>
#include <string_view>

namespace velisto::shopserver {

class ConnectionState {
public:
    enum class Stage {
        Head,  // its head is coming
        Body,  // its head is read, its body (if any) is coming
        Whole, // its request is whole: it waits for its lane, or is answered
        Gone,  // it ended the connection after its request, before its answer
    };

    // `client`: the client's address, "-" when the socket cannot say.
    explicit ConnectionState(std::string client) : client_(std::move(client)) {}

    // A request refused before its head was parsed is a HEAD when its first
    // bytes say so; `received` is what has come so far.
    void requestLineSays(std::string_view received);
    // Its head was read far enough for the parser to name its method.
    void methodSays(bool head) { head_ = head; }
    // Its head is read: what it asks for, as sent.
    void headRead(std::string method, std::string target, bool head);
    void requestWhole() { stage_ = Stage::Whole; }
    // It ended the connection (while its request waited for its lane).
    void ended() { stage_ = Stage::Gone; }

    Stage stage() const { return stage_; }
    // Whether its request has yet to come whole: it may still be sending.
    bool stillSending() const;
    bool gone() const { return stage_ == Stage::Gone; }
    // A HEAD request: its answers carry no body.
    bool head() const { return head_; }
    const std::string &client() const { return client_; }
    // Empty until its head is read.
    const std::string &method() const { return method_; }
    const std::string &target() const { return target_; }

private:
    const std::string client_;
    std::string method_, target_;
    bool head_ = false;
    // Read from the lanes' threads too (whether it has gone).
    std::atomic<Stage> stage_{Stage::Head};
};

} // namespace velisto::shopserver
