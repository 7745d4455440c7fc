#include "EvernoteTestServer.h"
#include "support/FileContents.h"
#include "support/GzipOfZeros.h"
#include "support/LoopbackServer.h"
#include "support/RawHTTPPeer.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>

namespace {

using namespace brenzo::testing;

constexpr size_t mebibyte = 1 << 20;

struct Session {
    int status = -1;
    std::string output;
    std::string log;
    // The application's peak resident memory, in mebibytes.
    double peakMebibytes = 0;

    bool printed(std::string_view fragment) const { return output.find(fragment) != std::string::npos; }
};

// GNU time (Debian's "time"), which reports the peak resident memory of the program it runs.
constexpr const char* timeProgram = "/usr/bin/time";

// The application built with the tests, or the one BRENZO_APP names (a Release build, to measure it).
const char* applicationPath()
{
    const char* other = std::getenv("BRENZO_APP");
    return other && *other ? other : BRENZO_APP_PATH;
}

// Runs the application on the script, with the services pointed at the given addresses, and
// measures its peak resident memory.
Session runSession(const std::string& script, const std::map<std::string, std::string>& services = {})
{
    TemporaryDirectory folder;
    auto servicesFile = folder.path() / "services.txt";
    {
        std::ofstream file(servicesFile);
        for (auto& [key, address] : services)
            file << key << "=" << address << "\n";
    }
    auto scriptFile = folder.path() / "session.txt";
    std::ofstream(scriptFile) << script;
    auto outputFile = folder.path() / "output.txt";
    auto logFile = folder.path() / "log.txt";
    auto home = (folder.path() / "home").string();

    const char* application = applicationPath();
    auto peakFile = folder.path() / "peak.txt";
    pid_t child = ::fork();
    if (child == 0) {
        int output = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int log = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(output, STDOUT_FILENO);
        ::dup2(log, STDERR_FILENO);
        // Measured by a small program of its own: a child of this process would count the memory
        // of the test it was forked from.
        ::execl(timeProgram, timeProgram, "-f", "%M", "-o", peakFile.c_str(), application, "--home", home.c_str(), "--services",
            servicesFile.c_str(), "--script", scriptFile.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    Session session;
    int status = 0;
    if (child > 0 && ::waitpid(child, &status, 0) == child)
        session.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    auto peak = readFile(peakFile);
    session.peakMebibytes = peak.empty() ? 0 : std::stod(peak) / 1024;
    session.output = readFile(outputFile);
    session.log = readFile(logFile);
    return session;
}

// Opens a bookmark service's login form from the share button and logs in.
const std::string bookmarkLogin = "press \"action\"\n"
                                    "press \"More...\"\n"
                                    "wait 1\n"
                                    "press \"Diigo\"\n"
                                    "wait 1\n"
                                    "type \"ada\"\n"
                                    "tap 160 140\n"
                                    "type \"s3cret\\n\"\n"
                                    "wait 5\n"
                                    "quit\n";

// Logs in to the note service and sends the board's link to it.
const std::string evernoteShare = "press \"action\"\n"
                                  "press \"More...\"\n"
                                  "wait 1\n"
                                  "press \"Evernote\"\n"
                                  "wait 1\n"
                                  "type \"ada\"\n"
                                  "tap 160 140\n"
                                  "type \"lovelace\\n\"\n"
                                  "wait 1\n"
                                  "press \"Send to Evernote\"\n"
                                  "wait 5\n"
                                  "quit\n";

void report(const std::string& name, const Session& session, const Session& idle)
{
    ::testing::Test::RecordProperty(name + "PeakMiB", std::to_string(session.peakMebibytes));
    std::cout << name << ": peak " << session.peakMebibytes << " MiB, " << session.peakMebibytes - idle.peakMebibytes << " MiB above an idle session ("
              << idle.peakMebibytes << " MiB)\n";
}

// Far above what a bounded reply takes, even with a sanitizer's bookkeeping; far below what the
// replies took when their peers decided.
constexpr double regressionMebibytes = 400;

}

// The application, run on scripts, meets peers whose replies would take gigabytes if they were
// believed: each share or login fails and says so, and the application's memory stays bounded.
TEST(HostileReplySession, OversizedRepliesFailTheLoginAndKeepMemoryBounded)
{
    auto idle = runSession("quit\n");
    ASSERT_EQ(idle.status, 0) << idle.log;
    ASSERT_GT(idle.peakMebibytes, 0) << timeProgram << " measures the sessions (scripts/setup installs it)";

    const std::string bomb = gzipOfZeros(1024);
    RawHTTPPeer inflating([&](RawHTTPPeer::Exchange& exchange) {
        exchange.readBody();
        exchange.send("HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " + std::to_string(bomb.size()) + "\r\n\r\n");
        exchange.send(bomb);
    });
    RawHTTPPeer flooding([](RawHTTPPeer::Exchange& exchange) {
        exchange.readBody();
        exchange.send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
        std::string block(64 << 10, 'x');
        for (size_t sent = 0; sent < 200 * mebibyte && exchange.send(block); sent += block.size()) { }
    });
    for (auto [name, peer] : { std::pair { "GzipReplyOf1GiB", &inflating }, std::pair { "PlainReplyOf200MiB", &flooding } }) {
        auto session = runSession(bookmarkLogin, { { "diigo", peer->url("") } });
        EXPECT_EQ(session.status, 0) << session.log;
        EXPECT_TRUE(session.printed("alert \"Login Error\"")) << name << "\n" << session.output;
        EXPECT_EQ(peer->connectionCount(), 1u) << name;
        report(name, session, idle);
        EXPECT_LT(session.peakMebibytes - idle.peakMebibytes, regressionMebibytes) << name;
    }
}

TEST(HostileReplySession, ANoteStoreReplyClaimingMillionsOfNotebooksFailsTheShare)
{
    auto idle = runSession("quit\n");
    ASSERT_GT(idle.peakMebibytes, 0) << timeProgram << " measures the sessions (scripts/setup installs it)";
    EvernoteTestServer service;
    // 30 bytes: the reply's name, then a list of 20,000,000 records and nothing more.
    std::string reply("\0\0\0\x0dlistNotebooks\x02\0\0\0\0\x0f\0\0\x0c\x01\x31\x2d\0", 30);
    LoopbackServer noteStore;
    noteStore.post("/edam/note/s7", [reply](const LoopbackRequest&, LoopbackResponse& response) { response.setContent(reply, "application/x-thrift"); });
    noteStore.start();

    auto session = runSession(evernoteShare, { { "evernote.userStore", service.userStoreURL() }, { "evernote.noteStore", noteStore.url("/edam/note/") } });
    EXPECT_EQ(session.status, 0) << session.log;
    EXPECT_TRUE(session.printed("alert \"Error\"")) << session.output;
    EXPECT_FALSE(session.printed("Saved!"));
    EXPECT_EQ(noteStore.requestCount(), 1u);
    report("NoteReplyOf30Bytes", session, idle);
    EXPECT_LT(session.peakMebibytes - idle.peakMebibytes, regressionMebibytes);
}
