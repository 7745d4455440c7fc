// Drives the application with random scripts, chosen as a person at the screen might, on damaged
// homes and odd address books, and reports any session that a sanitizer reports on, that crashes,
// or that does not end. Nothing leaves the machine: each session runs in a network namespace of
// its own where only the loopback exists (where the system allows it), and every web service
// points at a closed port on 127.0.0.1.
//
//   random_sessions --app PATH [--seed N] [--sessions N | --seconds S] [--jobs N] [--output DIR]
//                   [--commands N] [--timeout S] [--sample FILE.vcf] [--keep yes]
//
// A reported session is kept in its case folder under --output with the script it was sent, the
// home it started on, its address book, its service file and its log, and the line that replays
// it is printed; --keep yes keeps every case. --minimize shortens a reported launch's script to the
// lines that still show its fault, into launch-N-minimal.txt:
//
//   random_sessions --app PATH --minimize CASE-FOLDER [--launch N]

#include "AppSession.h"
#include "CommandGenerator.h"
#include "DamagedFiles.h"

#include "services/common/ServiceEndpoints.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace brenzo::random;

namespace {

// Settings for one run of the tool, filled by parseOptions. A random run is bounded by sessions,
// by seconds, or by both, whichever ends first. minimize and launch are used only to shrink the
// script of one launch of a kept case folder, and launch names which of its launches.
struct Options {
    fs::path app;
    uint64_t seed = 0;
    std::optional<size_t> sessions;
    std::optional<double> seconds;
    size_t jobs = 1;
    fs::path output = "random-sessions";
    // Each launch sends from commands/2 to commands/2 + commands commands, so the default of 40
    // gives between 20 and 60.
    size_t commands = 40;
    // Used as the limit for each command sent to a session and again for the session's finish.
    std::chrono::seconds timeout { 120 };
    fs::path sample = fs::path(BRENZO_SOURCE_DIR) / "resources" / "contacts.vcf";
    bool keep = false;
    std::optional<fs::path> minimize;
    size_t launch = 0;
};

// Passed to every AppSession. minimize drops script lines equal to it before it replays anything.
const std::string marker = "endpoint fb.graph";
// Substrings of a log that mark a sanitizer report or an uncaught exception. reportOf tries them
// in this order and reports the first one it finds, ahead of any signal or exit status.
const std::vector<std::string> sanitizerReports = { "ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "AddressSanitizer:DEADLYSIGNAL",
    "WARNING: ThreadSanitizer", "ERROR: ThreadSanitizer", "terminate called" };

// A missing or unreadable file gives an empty string rather than an error, because the stream
// simply fails and nothing is inserted.
std::string readFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

void writeFile(const fs::path& path, const std::string& contents)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << contents;
}

// Wraps text in single quotes for a POSIX shell and turns each quote inside it into '\'' (close,
// escaped quote, reopen). For example, it's becomes 'it'\''s'.
std::string shellQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (char character : text)
        quoted += character == '\'' ? std::string("'\\''") : std::string(1, character);
    return quoted + "'";
}

// A port on 127.0.0.1 that is bound but never listens, for as long as the run lasts: connections
// to it are refused at once.
int closedPort()
{
    // Runs once, on the first call. The address is zeroed, so it binds to port 0 and the kernel
    // picks a free port, which getsockname then reads back. The socket is never closed and never
    // listens, so the port stays taken and every connection to it is refused. If any step fails,
    // the runner exits with status 2.
    static int port = [] {
        int socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (socket < 0 || bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            std::cerr << "random_sessions: cannot reserve a port on 127.0.0.1\n";
            std::exit(2);
        }
        return int(ntohs(address.sin_port));
    }();
    return port;
}

std::string servicesFile()
{
    std::string lines = "# Every web service on a closed port of this machine.\n";
    for (auto& entry : ServiceEndpoints::entries()) {
        bool isDomain = entry.kind == ServiceEndpoints::Kind::Domain;
        lines += entry.key + "=" + (isDomain ? std::string("127.0.0.1") : "http://127.0.0.1:" + std::to_string(closedPort())) + "\n";
    }
    return lines;
}

// Checks in a fixed order: a hang first, then the first sanitizer string in the log, then a
// signal, then the exit status. Exit statuses 0 and 1 pass; anything above 1, or no status at all,
// is reported. When none of these apply, the session passes and nothing is returned.
std::optional<std::string> reportOf(const AppSession::Outcome& outcome, const std::string& log)
{
    if (outcome.hung)
        return "no answer in time to: " + outcome.hungOn.substr(0, 200);
    for (auto& report : sanitizerReports) {
        if (auto at = log.find(report); at != std::string::npos) {
            // The report is the whole log line that holds the match, from just after the previous
            // newline (or the start of the log) up to the next newline. When no newline follows,
            // npos minus start makes substr take the rest of the log.
            size_t start = log.rfind('\n', at);
            start = start == std::string::npos ? 0 : start + 1;
            return log.substr(start, log.find('\n', at) - start);
        }
    }
    if (outcome.signal)
        return "ended by signal " + std::to_string(*outcome.signal);
    if (!outcome.exitStatus || *outcome.exitStatus > 1)
        return "exit status " + (outcome.exitStatus ? std::to_string(*outcome.exitStatus) : std::string("unknown"));
    return std::nullopt;
}

// Reads back, one per line, the options that playLaunch saved for a launch, so that a replay runs
// with the same options.
std::vector<std::string> savedOptions(const fs::path& folder, size_t launch)
{
    std::vector<std::string> options;
    std::istringstream lines(readFile(folder / ("launch-" + std::to_string(launch) + "-options.txt")));
    for (std::string line; std::getline(lines, line);)
        options.push_back(line);
    return options;
}

// Quotes the application, its home and each saved option. Callers append the --script part
// themselves.
std::string commandLine(const fs::path& app, const fs::path& home, const fs::path& folder, size_t launch)
{
    std::string line = shellQuoted(app.string()) + " --home " + shellQuoted(home.string());
    for (auto& option : savedOptions(folder, launch))
        line += " " + shellQuoted(option);
    return line;
}

// Worker threads take case numbers from one atomic counter, and each case plays its launches on
// its own folder. The counters are atomics, and m_printing keeps report lines from interleaving.
// m_sample and m_services are filled once in the constructor and only read afterwards.
class Run {
public:
    explicit Run(Options options)
        : m_options(std::move(options))
        , m_sample(readFile(m_options.sample))
        , m_services(servicesFile())
        , m_start(std::chrono::steady_clock::now())
    {
    }

    // Starts --jobs workers, and each one plays cases until nextCase returns nothing. It then
    // joins them, prints a summary with the seed and returns 1 if any session was reported,
    // otherwise 0.
    int play()
    {
        fs::create_directories(m_options.output);
        std::vector<std::thread> workers;
        for (size_t job = 0; job < m_options.jobs; ++job)
            workers.emplace_back([this] {
                while (auto index = nextCase())
                    playCase(*index);
            });
        for (auto& worker : workers)
            worker.join();
        std::cout << "random sessions: seed " << m_options.seed << ", " << m_sessions << " sessions, " << m_commands << " commands, "
                  << (m_failures ? std::to_string(m_failures) + " reported" : std::string("no report")) << std::endl;
        return m_failures ? 1 : 0;
    }

private:
    // With --sessions alone, the first report stops any new case; cases already running carry on.
    // With --seconds, cases keep coming after reports until the time is up. Each index is taken
    // with an atomic increment, so no two workers ever play the same case.
    std::optional<size_t> nextCase()
    {
        if (m_failures && !m_options.seconds)
            return std::nullopt;
        if (m_options.seconds) {
            double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
            if (elapsed >= *m_options.seconds)
                return std::nullopt;
        }
        size_t index = m_nextCase++;
        if (m_options.sessions && index >= *m_options.sessions)
            return std::nullopt;
        return index;
    }

    // One home, launched one to three times, damaged between launches.
    void playCase(size_t index)
    {
        // Seeding from the run seed and the case index makes a case reproducible on its own,
        // whichever worker plays it and in whatever order. Seed 7 with case 3 always yields the
        // same address book, damage, options and scripts.
        std::seed_seq seed { m_options.seed, uint64_t(index) };
        std::mt19937_64 random(seed);
        auto chance = [&](double probability) { return std::uniform_real_distribution<double>(0, 1)(random) < probability; };
        // With seed 7, case 3 gets the folder case-7-3. Anything left there by an earlier run with
        // the same seed is removed first.
        auto folder = m_options.output / ("case-" + std::to_string(m_options.seed) + "-" + std::to_string(index));
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        fs::create_directories(folder / "home");
        writeFile(folder / "services.txt", m_services);
        // When makeAddressBook returns nothing, no contacts.vcf is written and the launches get no
        // --contacts option.
        auto contacts = makeAddressBook(m_sample, random);
        if (contacts)
            writeFile(folder / "contacts.vcf", *contacts);

        // Runs one to three launches on the same home. From the second launch on, the home is
        // damaged with probability 0.7 beforehand, so a launch meets whatever the earlier ones
        // left, sometimes harmed.
        size_t launches = 1 + std::uniform_int_distribution<size_t>(0, 2)(random);
        for (size_t launch = 0; launch < launches; ++launch) {
            if (launch > 0 && chance(0.7))
                damageHome(folder / "home", random);
            auto report = playLaunch(folder, launch, contacts.has_value(), random);
            ++m_sessions;
            // The first reported launch ends the case, and its folder is always kept. Only a case
            // with no report is deleted, and then only without --keep yes.
            if (report) {
                std::lock_guard guard(m_printing);
                ++m_failures;
                std::cout << "REPORT " << folder.string() << " launch " << launch << ": " << *report << "\n  replay: " << replayLine(folder, launch)
                          << std::endl;
                return;
            }
        }
        if (!m_options.keep)
            fs::remove_all(folder, ignored);
    }

    // The options but the application and its home.
    std::vector<std::string> launchArguments(const fs::path& folder, bool ownContacts, std::mt19937_64& random)
    {
        auto chance = [&](double probability) { return std::uniform_real_distribution<double>(0, 1)(random) < probability; };
        // --services always comes first, then --contacts when the case wrote its own address book.
        // The extra options are drawn from the case's generator, so changing their order or their
        // probabilities shifts every later draw of the case, including its scripts and damage.
        std::vector<std::string> arguments { "--services", (folder / "services.txt").string() };
        if (ownContacts)
            arguments.insert(arguments.end(), { "--contacts", (folder / "contacts.vcf").string() });
        if (chance(0.3))
            arguments.insert(arguments.end(), { "--tweet-sheet", chance(0.5) ? "on" : "off" });
        if (chance(0.2))
            arguments.insert(arguments.end(), { "--scale", chance(0.5) ? "1" : "2" });
        if (chance(0.15)) {
            // Picks one of these dates with equal chance.
            static const std::vector<std::string> dates = { "1970-01-01", "2010-12-01", "2038-01-19T03:14:07Z", "2027-01-15T10:00:00Z", "2099-12-31" };
            arguments.insert(arguments.end(), { "--date", dates[std::uniform_int_distribution<size_t>(0, dates.size() - 1)(random)] });
        }
        return arguments;
    }

    // Snapshots the home, saves the options, starts the application with its script on stdin and
    // feeds it generated commands, then collects the outcome. It writes launch-N-home,
    // -options.txt, -log.txt and -script.txt, and replayLine and minimize read exactly these back.
    std::optional<std::string> playLaunch(const fs::path& folder, size_t launch, bool ownContacts, std::mt19937_64& random)
    {
        auto prefix = "launch-" + std::to_string(launch);
        // The home as this launch found it, for a replay.
        std::error_code ignored;
        fs::remove_all(folder / (prefix + "-home"), ignored);
        // The copy is taken before the application changes folder/home, so a replay starts from
        // the home exactly as this launch found it. Copy errors are ignored.
        fs::copy(folder / "home", folder / (prefix + "-home"), fs::copy_options::recursive, ignored);

        auto arguments = launchArguments(folder, ownContacts, random);
        std::string options;
        for (auto& argument : arguments)
            options += argument + "\n";
        // Saved without the application, its home and its script, so that a replay can point those
        // at another home and another script file.
        writeFile(folder / (prefix + "-options.txt"), options);
        arguments.insert(arguments.begin(), { m_options.app.string(), "--home", (folder / "home").string() });
        // The script is read from stdin, one command at a time through the session, so each answer
        // can reach the generator before the next command is chosen.
        arguments.insert(arguments.end(), { "--script", "/dev/stdin" });

        auto logFile = folder / (prefix + "-log.txt");
        AppSession session(arguments, logFile, marker);
        CommandGenerator generator(random, folder);
        // With the default of 40, this gives between 20 and 60 commands. The loop stops early as
        // soon as the application has ended.
        size_t count = m_options.commands / 2 + std::uniform_int_distribution<size_t>(0, m_options.commands)(random);
        for (size_t index = 0; index < count && !session.hasEnded(); ++index) {
            auto output = session.execute(generator.next(), m_options.timeout);
            ++m_commands;
            // Feeds the application's answer back to the generator, so that later commands can
            // build on it.
            if (output)
                generator.learn(*output);
        }
        auto outcome = session.finish(m_options.timeout);
        // Written after finish, so the file holds every line that was actually sent.
        writeFile(folder / (prefix + "-script.txt"), session.script());
        return reportOf(outcome, readFile(logFile));
    }

    // Points at the launch-N-home snapshot rather than folder/home, which the launch itself has
    // changed since.
    std::string replayLine(const fs::path& folder, size_t launch)
    {
        auto prefix = "launch-" + std::to_string(launch);
        return commandLine(m_options.app, folder / (prefix + "-home"), folder, launch) + " --script " + shellQuoted((folder / (prefix + "-script.txt")).string());
    }

    Options m_options;
    std::string m_sample;
    std::string m_services;
    std::chrono::steady_clock::time_point m_start;
    // The next case index to hand out; see nextCase.
    std::atomic<size_t> m_nextCase { 0 };
    std::atomic<size_t> m_sessions { 0 };
    std::atomic<size_t> m_commands { 0 };
    // Read by nextCase to stop handing out cases once a report has been made under --sessions.
    std::atomic<size_t> m_failures { 0 };
    std::mutex m_printing;
};

// What a report is about, to tell whether a shorter script still shows the same fault: its kind
// (process numbers left out) and the first frame in our sources of the stack that follows it.
std::string signatureOf(const std::string& report, const std::string& log)
{
    // Takes the report up to the first colon after "ERROR:" if that word is present, otherwise up
    // to the first colon, then drops everything up to the last "==". "==123==ERROR:
    // AddressSanitizer: heap-use-after-free" becomes "ERROR: AddressSanitizer", and "no answer in
    // time to: x" becomes "no answer in time to".
    std::string kind = report.substr(0, report.find(':', report.find("ERROR:") == std::string::npos ? 0 : report.find("ERROR:") + 6));
    kind.erase(0, kind.rfind("==") == std::string::npos ? 0 : kind.rfind("==") + 2);
    auto at = log.find(report);
    if (at == std::string::npos)
        return kind;
    // Adds the first frame after the report whose path begins with ../../src/, from its " in " to
    // the end of the line. A shorter script then counts only if it fails the same way at the same
    // frame.
    auto frame = log.find(" ../../src/", at);
    if (frame == std::string::npos)
        return kind;
    size_t start = log.rfind(" in ", frame);
    return kind + " at" + log.substr(start, log.find('\n', frame) - start);
}

// Replays the launch on a fresh copy of the home it found; answers the signature of its report.
std::optional<std::string> replay(const Options& options, const fs::path& folder, size_t launch, const std::vector<std::string>& lines)
{
    // Copies launch-N-home afresh into replay-home before every replay, because the application
    // changes its home. create_directories makes sure the home exists even if the copy failed.
    auto home = folder / "replay-home";
    std::error_code ignored;
    fs::remove_all(home, ignored);
    fs::copy(folder / ("launch-" + std::to_string(launch) + "-home"), home, fs::copy_options::recursive, ignored);
    fs::create_directories(home, ignored);
    std::string script;
    for (auto& line : lines)
        script += line + "\n";
    writeFile(folder / "replay-script.txt", script);
    std::vector<std::string> arguments { options.app.string(), "--home", home.string() };
    for (auto& option : savedOptions(folder, launch))
        arguments.push_back(option);
    arguments.insert(arguments.end(), { "--script", (folder / "replay-script.txt").string() });
    // Unlike playLaunch, the whole script is passed as a file and the session is only finished, so
    // no command is sent one at a time.
    AppSession session(arguments, folder / "replay-log.txt", marker);
    auto outcome = session.finish(options.timeout);
    auto log = readFile(folder / "replay-log.txt");
    auto report = reportOf(outcome, log);
    // Returns nothing when the replay passes; otherwise it returns the signature, which minimize
    // compares with the first one.
    return report ? std::optional(signatureOf(*report, log)) : std::nullopt;
}

// Removes lines of a reported launch's script for as long as the same fault shows, halving the
// stretches removed when none can go.
int minimize(const Options& options, const fs::path& folder, size_t launch)
{
    std::vector<std::string> lines;
    std::istringstream script(readFile(folder / ("launch-" + std::to_string(launch) + "-script.txt")));
    for (std::string line; std::getline(script, line);) {
        if (line != marker)
            lines.push_back(line);
    }
    // If the full script no longer shows any fault, there is nothing to shrink, and status 1 is
    // returned.
    auto target = replay(options, folder, launch, lines);
    if (!target) {
        std::cerr << "random_sessions: the launch does not fail again when replayed\n";
        return 1;
    }
    std::cout << "minimizing " << lines.size() << " lines showing: " << *target << std::endl;
    // For each stretch size, starting at half the lines and at least 1, it tries cutting every
    // window of that size from the front. A cut that keeps the same signature is kept, and the
    // same start is tried again; otherwise the window moves on. Ten lines give stretches 5, 2 and
    // 1, and halving 1 to 0 ends the loop. Every try is a full replay limited by --timeout.
    for (size_t stretch = std::max<size_t>(lines.size() / 2, 1); stretch >= 1; stretch /= 2) {
        for (size_t start = 0; start < lines.size();) {
            std::vector<std::string> shorter(lines.begin(), lines.begin() + std::ptrdiff_t(start));
            // min makes the last window, when it is shorter than stretch, run to the end of the
            // script.
            shorter.insert(shorter.end(), lines.begin() + std::ptrdiff_t(std::min(start + stretch, lines.size())), lines.end());
            if (replay(options, folder, launch, shorter) == target)
                lines = std::move(shorter);
            else
                start += stretch;
        }
    }
    std::string minimal;
    for (auto& line : lines)
        minimal += line + "\n";
    auto path = folder / ("launch-" + std::to_string(launch) + "-minimal.txt");
    writeFile(path, minimal);
    // The printed replay uses the launch-N-home snapshot and the options saved for that launch,
    // with the minimal script in place of the full one.
    std::cout << minimal << "replay: " << commandLine(options.app, folder / ("launch-" + std::to_string(launch) + "-home"), folder, launch)
              << " --script " << shellQuoted(path.string()) << std::endl;
    return 0;
}

// Arguments come as name and value pairs. Any of these yields nothing, and main then prints the
// usage: an unknown name, a value that does not parse as a number, an odd number of arguments, a
// missing --app, or none of --sessions, --seconds or --minimize. The default seed is drawn from
// random_device and printed in the summary, so the run can be repeated. --jobs 0 becomes 1.
std::optional<Options> parseOptions(int argc, char** argv)
{
    Options options;
    options.seed = std::random_device()();
    for (int index = 1; index + 1 < argc; index += 2) {
        std::string name = argv[index];
        std::string value = argv[index + 1];
        try {
            if (name == "--app")
                options.app = value;
            else if (name == "--seed")
                options.seed = std::stoull(value);
            else if (name == "--sessions")
                options.sessions = std::stoul(value);
            else if (name == "--seconds")
                options.seconds = std::stod(value);
            else if (name == "--jobs")
                options.jobs = std::max<size_t>(1, std::stoul(value));
            else if (name == "--output")
                options.output = value;
            else if (name == "--commands")
                options.commands = std::stoul(value);
            else if (name == "--timeout")
                options.timeout = std::chrono::seconds(std::stoul(value));
            else if (name == "--sample")
                options.sample = value;
            else if (name == "--keep")
                options.keep = value == "yes";
            else if (name == "--minimize")
                options.minimize = value;
            else if (name == "--launch")
                options.launch = std::stoul(value);
            else
                return std::nullopt;
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    if (argc % 2 == 0 || options.app.empty() || (!options.sessions && !options.seconds && !options.minimize))
        return std::nullopt;
    return options;
}

}

int main(int argc, char** argv)
{
    auto options = parseOptions(argc, argv);
    if (!options) {
        std::cerr << "usage: random_sessions --app PATH [--seed N] (--sessions N | --seconds S) [--jobs N] [--output DIR] [--commands N]"
                     " [--timeout S] [--sample FILE.vcf] [--keep yes]\n"
                     "       random_sessions --app PATH --minimize CASE-FOLDER [--launch N] [--timeout S]\n";
        return 2;
    }
    // Ignored so that writing to a session that has already ended returns an error instead of
    // killing the runner.
    std::signal(SIGPIPE, SIG_IGN);
    // A sanitizer report must not pass for the exit status of a session with errors (1); an abort
    // (a session stopped for hanging) prints where the main thread was.
    setenv("ASAN_OPTIONS", "exitcode=86:handle_abort=1", 0);
    // setenv with 0 as its last argument keeps any value already in the environment, so the user's
    // own sanitizer options win over both of these.
    setenv("UBSAN_OPTIONS", "print_stacktrace=1", 0);
    // Sessions run either way; without isolation, only the services file keeps them on 127.0.0.1.
    if (!AppSession::isolateNetwork())
        std::cout << "random sessions: no network namespace here; the services point at a closed port on 127.0.0.1" << std::endl;
    // Minimizing skips the random run entirely and works on the one case folder given.
    if (options->minimize)
        return minimize(*options, *options->minimize, options->launch);
    return Run(std::move(*options)).play();
}
