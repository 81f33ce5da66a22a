#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vardex {

// One running program per configuration file: two programs on the same file would run every rule
// twice and overwrite each other's saves. The first start claims the file; a later start asks the
// program that holds the claim, over a channel that only the same user can open, and gets its
// answer (the window shown, a status text, ...).
//
// Requests and answers are short texts. A request is one line; the answer is any text, and the
// program that asked gets all of it.
class SingleInstance {
public:
    // Called with the answer to one request. Safe to call from any thread, once.
    using Reply = std::function<void(std::string answer)>;
    // Called on the channel's own thread with each request (without its line end). It hands the
    // work to the thread that owns the program's state and calls `reply` when done; a request
    // that is not answered within a few seconds is dropped.
    using Handler = std::function<void(std::string request, Reply reply)>;

    // `configPath` need not exist yet; a relative path is taken from the working directory.
    // `channelFolder` empty: the user's private runtime folder.
    explicit SingleInstance(std::string configPath, std::string channelFolder = {});
    // Stops serving and gives the claim up (nothing is left behind for a later start).
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when no other program holds this configuration file; this one then holds it until it
    // ends.
    bool claim();

    // After a successful claim: answers the requests of later starts until this object goes.
    void serve(Handler handler);

    // Sends one request to the program that holds the claim. Its answer, or nullopt when no
    // program answered in time.
    std::optional<std::string> ask(std::string_view request,
                                   std::chrono::milliseconds timeout = std::chrono::seconds(5));

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// The requests this program sends and answers.
inline constexpr std::string_view kShowRequest = "show";

}  // namespace vardex
