/*
 * Runs the application as a child process fed through two non-blocking pipes, one to its standard
 * input and one from its standard output, with standard error going to a log file when that file
 * opens. execute writes a command and then the marker line, and reads output lines until one
 * starts with the marker and a blank. A read that passes its deadline marks the session hung and
 * sends SIGABRT. isolateNetwork runs before sessions are built: it tests once in a throwaway child
 * whether a private network namespace can be entered, and sets a flag that each later
 * constructor's child follows.
 */
#include "AppSession.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <net/if.h>
#include <net/route.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace brenzo::random {

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left before the deadline, as poll's timeout. It is 0 once the deadline has passed,
// so poll returns at once, and at most 60000, which also keeps the count within an int.
int millisecondsUntil(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return int(std::clamp<long long>(left, 0, 60'000));
}

// Set only by isolateNetwork. The constructor reads it in each forked child to decide whether that
// child enters its own network namespace before exec.
bool networkIsolated = false;

// Writes the text with a single write. A file that cannot be opened, or a short write, is ignored,
// so such failures show only in what later calls do.
void writeText(const char* path, const char* text)
{
    int file = open(path, O_WRONLY | O_CLOEXEC);
    if (file >= 0) {
        [[maybe_unused]] auto written = write(file, text, strlen(text));
        close(file);
    }
}

// In the child, between fork and exec: only system calls, no allocation. The user keeps its ids
// in the new user namespace, which lets it own the new network namespace.
bool enterOwnNetwork(const char* uidMap, const char* gidMap)
{
    // First tries a new user namespace together with the network one, which an unprivileged user
    // may do. Such a user must deny setgroups before gid_map can be written, and each map maps the
    // caller's id onto itself. If that fails, a network namespace alone is tried.
    if (unshare(CLONE_NEWUSER | CLONE_NEWNET) == 0) {
        writeText("/proc/self/setgroups", "deny");
        writeText("/proc/self/uid_map", uidMap);
        writeText("/proc/self/gid_map", gidMap);
    } else if (unshare(CLONE_NEWNET) != 0) {
        return false;
    }
    // The new namespace's loopback starts down: up, connections to it are refused at once. A
    // default route through it makes the application see a network (sharers then send instead of
    // saying they are offline), and whatever it sends stays in the namespace.
    int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq request {};
    // The name "lo" plus its terminating zero is 3 bytes.
    std::memcpy(request.ifr_name, "lo", 3);
    // The flags are read first, so that setting IFF_UP keeps the interface's other flags. Each
    // later step runs only if every step before it succeeded.
    bool up = socket >= 0 && ioctl(socket, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags = short(request.ifr_flags | IFF_UP);
    up = up && ioctl(socket, SIOCSIFFLAGS, &request) == 0;
    // A route whose destination and mask are both zero, with the family set so the addresses are
    // accepted, is the default route; it goes out through lo.
    rtentry route {};
    reinterpret_cast<sockaddr_in*>(&route.rt_dst)->sin_family = AF_INET;
    reinterpret_cast<sockaddr_in*>(&route.rt_genmask)->sin_family = AF_INET;
    route.rt_flags = RTF_UP;
    char device[] = "lo";
    route.rt_dev = device;
    up = up && ioctl(socket, SIOCADDRT, &route) == 0;
    if (socket >= 0)
        close(socket);
    return up;
}

// A line for uid_map or gid_map: one id mapped to itself with a range length of 1. For id 1000
// this gives "1000 1000 1".
std::string idMap(unsigned id)
{
    return std::to_string(id) + " " + std::to_string(id) + " 1";
}

}

bool AppSession::isolateNetwork()
{
    // The maps are built before fork, because the child may use only system calls.
    auto uidMap = idMap(getuid());
    auto gidMap = idMap(getgid());
    // The probe child enters the namespaces and exits, so this process's own namespaces stay as
    // they were. Exit status 0 means every step worked.
    pid_t probe = fork();
    if (probe == 0)
        _exit(enterOwnNetwork(uidMap.c_str(), gidMap.c_str()) ? 0 : 1);
    int status = 0;
    // A failed fork, a failed wait or any other ending leaves isolation off, and later
    // constructors follow the recorded result.
    networkIsolated = probe > 0 && waitpid(probe, &status, 0) == probe && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return networkIsolated;
}

AppSession::AppSession(std::vector<std::string> arguments, const std::filesystem::path& logFile, std::string marker)
    : m_marker(std::move(marker))
{
    int input[2];
    int output[2];
    // Both pipes close on exec, but the copies dup2 makes in the child do not, so only stdin,
    // stdout and stderr reach the application. If a pipe cannot be made, the session starts
    // already ended.
    if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0) {
        m_ended = true;
        return;
    }
    // If the log cannot be opened, stderr goes into the output pipe, mixed with the answers.
    int log = open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    auto uidMap = idMap(getuid());
    auto gidMap = idMap(getgid());

    m_pid = fork();
    if (m_pid == 0) {
        // Exit code 126 marks a failed namespace entry; 127 marks a failed exec.
        if (networkIsolated && !enterOwnNetwork(uidMap.c_str(), gidMap.c_str()))
            _exit(126);
        dup2(input[0], STDIN_FILENO);
        dup2(output[1], STDOUT_FILENO);
        dup2(log >= 0 ? log : output[1], STDERR_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // The parent closes the child's ends. That way the output shows end-of-file once the child
    // exits, and closing m_input gives the child end-of-file.
    close(input[0]);
    close(output[1]);
    if (log >= 0)
        close(log);
    m_input = input[1];
    m_output = output[0];
    // Non-blocking, so sendLine and readLine can wait in poll against a deadline instead of
    // blocking on a full or empty pipe.
    fcntl(m_input, F_SETFL, O_NONBLOCK);
    fcntl(m_output, F_SETFL, O_NONBLOCK);
    if (m_pid < 0)
        m_ended = true;
}

AppSession::~AppSession()
{
    // A child whose status finish has not collected is killed and reaped here.
    if (m_pid > 0 && !m_status) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    if (m_input >= 0)
        close(m_input);
    if (m_output >= 0)
        close(m_output);
}

bool AppSession::sendLine(const std::string& line)
{
    // The line goes into the script even if writing it fails, so the script replays every
    // attempted line.
    m_script += line + "\n";
    std::string text = line + "\n";
    auto deadline = Clock::now() + std::chrono::seconds(60);
    size_t written = 0;
    while (written < text.size()) {
        ssize_t count = write(m_input, text.data() + written, text.size() - written);
        if (count > 0) {
            written += size_t(count);
            continue;
        }
        // EAGAIN means the pipe is full, so the loop waits for room until the deadline. Any other
        // error ends the send.
        if (count < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        if (Clock::now() >= deadline)
            return false;
        pollfd wait { m_input, POLLOUT, 0 };
        poll(&wait, 1, millisecondsUntil(deadline));
    }
    return true;
}

std::optional<std::string> AppSession::readLine(Clock::time_point deadline)
{
    for (;;) {
        // Lines already buffered are returned before more is read. The newline is dropped, and
        // bytes after it stay for the next call.
        if (auto end = m_buffer.find('\n'); end != std::string::npos) {
            std::string line = m_buffer.substr(0, end);
            m_buffer.erase(0, end + 1);
            return line;
        }
        char chunk[65536];
        ssize_t count = read(m_output, chunk, sizeof chunk);
        if (count > 0) {
            m_buffer.append(chunk, size_t(count));
            continue;
        }
        if (count == 0) {
            m_ended = true;
            return std::nullopt;
        }
        if (errno != EAGAIN && errno != EINTR) {
            m_ended = true;
            return std::nullopt;
        }
        // A timeout leaves m_ended false, and execute reads that as a hang.
        if (Clock::now() >= deadline)
            return std::nullopt;
        pollfd wait { m_output, POLLIN, 0 };
        poll(&wait, 1, millisecondsUntil(deadline));
    }
}

std::optional<std::vector<std::string>> AppSession::execute(const std::string& command, std::chrono::seconds timeout)
{
    if (m_ended || m_hung)
        return std::nullopt;
    auto deadline = Clock::now() + timeout;
    if (!sendLine(command) || !sendLine(m_marker)) {
        if (!m_ended)
            stop(command);
        return std::nullopt;
    }
    std::vector<std::string> lines;
    // A line starting with the marker and a blank is the marker's answer and closes the command's
    // output. For a marker "m", the line "m 1" ends it.
    auto answer = m_marker + " ";
    for (;;) {
        auto line = readLine(deadline);
        if (!line) {
            // When the output has ended, the lines gathered so far are the command's output; the
            // next execute returns nothing.
            if (m_ended)
                return lines;
            stop(command);
            return std::nullopt;
        }
        if (line->rfind(answer, 0) == 0)
            return lines;
        lines.push_back(std::move(*line));
    }
}

void AppSession::stop(const std::string& command)
{
    // SIGABRT rather than SIGKILL, so the process can still report where it was. m_hung blocks any
    // further command.
    m_hung = true;
    m_hungOn = command;
    if (m_pid > 0)
        kill(m_pid, SIGABRT);
}

bool AppSession::waitForEnd(Clock::time_point deadline, int& status)
{
    for (;;) {
        // Whatever the application still prints is read, so that it never waits on a full pipe.
        if (!m_ended)
            readLine(std::min(deadline, Clock::now() + std::chrono::milliseconds(5)));
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // WNOHANG keeps the loop draining output while it waits. A waitpid error also counts as
        // ended.
        pid_t ended = waitpid(m_pid, &status, WNOHANG);
        if (ended == m_pid || ended < 0)
            return true;
        if (Clock::now() >= deadline)
            return false;
    }
}

AppSession::Outcome AppSession::finish(std::chrono::seconds timeout)
{
    if (m_input >= 0) {
        close(m_input);
        m_input = -1;
    }
    int status = 0;
    if (m_pid > 0) {
        // A session already hung has received SIGABRT and gets 30 seconds to end. Otherwise it
        // gets the caller's timeout, then SIGABRT and 30 seconds more, then SIGKILL.
        bool ended = waitForEnd(Clock::now() + (m_hung ? std::chrono::seconds(30) : timeout), status);
        if (!ended && !m_hung) {
            stop("(the end of the session)");
            ended = waitForEnd(Clock::now() + std::chrono::seconds(30), status);
        }
        if (!ended) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &status, 0);
        }
    }
    Outcome outcome;
    outcome.hung = m_hung;
    outcome.hungOn = m_hungOn;
    if (m_pid > 0 && WIFEXITED(status))
        outcome.exitStatus = WEXITSTATUS(status);
    else if (m_pid > 0 && WIFSIGNALED(status))
        outcome.signal = WTERMSIG(status);
    // Storing the status tells the destructor that the child is already reaped.
    m_status = status;
    return outcome;
}

}
