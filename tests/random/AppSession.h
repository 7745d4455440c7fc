#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace brenzo::random {

// One run of the application on a script fed line by line through a pipe, so that what the
// screen shows can decide the next line. After each command a marker command whose answer is
// known ("endpoint fb.graph") is sent, and the command's output is what comes before that answer;
// a command that gets no answer in time has hung. The application's log goes to a file.
class AppSession {
public:
    struct Outcome {
        // How the process ended: an exit status, or the signal that ended it.
        std::optional<int> exitStatus;
        std::optional<int> signal;
        bool hung = false;
        std::string hungOn;
    };

    AppSession(std::vector<std::string> arguments, const std::filesystem::path& logFile, std::string marker);

    // Whether sessions run in a network of their own, with nothing but a loopback interface on
    // which nothing listens: then no session can reach another machine whatever it is told.
    // Answers whether this system allows it (unprivileged user namespaces, or root).
    static bool isolateNetwork();
    ~AppSession();
    AppSession(const AppSession&) = delete;
    AppSession& operator=(const AppSession&) = delete;

    // Sends the command and returns its output; nothing once the application has ended (after
    // "quit", a crash) or hung.
    std::optional<std::vector<std::string>> execute(const std::string& command, std::chrono::seconds timeout);
    // Closes the input and waits for the end; a process that does not end in time is stopped with
    // SIGABRT, so that the sanitizer prints where it was.
    Outcome finish(std::chrono::seconds timeout);

    bool hasEnded() const { return m_ended || m_hung; }
    // Every line sent, as a script that replays the session.
    const std::string& script() const { return m_script; }

private:
    bool sendLine(const std::string&);
    std::optional<std::string> readLine(std::chrono::steady_clock::time_point deadline);
    void stop(const std::string& command);
    bool waitForEnd(std::chrono::steady_clock::time_point deadline, int& status);

    pid_t m_pid = -1;
    int m_input = -1;
    int m_output = -1;
    std::string m_buffer;
    std::string m_marker;
    std::string m_script;
    bool m_ended = false;
    bool m_hung = false;
    std::string m_hungOn;
    std::optional<int> m_status;
};

}
