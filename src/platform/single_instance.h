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
//
// The claim and the channel live in a folder that only the user can change: the user's runtime
// folder, or else a folder of the user's own in the temporary folder. Whatever another user puts
// there (a claim, a channel) counts for nothing. When no such folder can be had, the program runs
// unchecked and says why on standard error.
class SingleInstance {
public:
    // Called with the answer to one request. Safe to call from any thread, once; after the
    // SingleInstance has gone, the answer is dropped.
    using Reply = std::function<void(std::string answer)>;
    // Called on the channel's own thread with each request (without its line end). It hands the
    // work to the thread that owns the program's state and calls `reply` when done; a request
    // that is not answered within a few seconds is dropped. A peer that has not sent its whole
    // request within a second of connecting is dropped without a call.
    using Handler = std::function<void(std::string request, Reply reply)>;

    // `configPath` need not exist yet; a relative path is taken from the working directory.
    // `channelFolder` empty: the user's private runtime folder (see above).
    explicit SingleInstance(std::string configPath, std::string channelFolder = {});
    // Stops serving and gives the claim up (nothing is left behind for a later start).
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when no other program holds this configuration file; this one then holds it until it
    // ends. A program that was killed holds nothing.
    bool claim();

    // After a successful claim: answers the requests of later starts until this object goes.
    void serve(Handler handler);

    // Sends one request (a line without line end) to the program that holds the claim. Its
    // answer, or nullopt when no program of this user answered in time.
    std::optional<std::string> ask(std::string_view request,
                                   std::chrono::milliseconds timeout = std::chrono::seconds(5));

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// The requests this program sends and answers.
inline constexpr std::string_view kShowRequest = "show";
inline constexpr std::string_view kStatusRequest = "status";

// Shared by the platform files: the name of the claim and the channel of one configuration file,
// "vardex-" and 16 hexadecimal digits of a hash of its absolute path.
std::string channelName(std::string_view absoluteConfigPath);

}  // namespace vardex
