#pragma once

// A local HTTPS server for the update client's tests and benchmark: the
// script tests/halvkit/update/https_server.py, bound to 127.0.0.1 only, with a
// certificate of an authority made for the run by the openssl command. Its
// users define TAVRO_SOURCE_DIR.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "tests/support/child_process.h"

namespace tavro_test {

// The server's certificate: one for the address 127.0.0.1, or one that names
// only the host "localhost".
enum class ServerCertificate { address, localhost_only };

// One request as the server saw it.
struct SeenRequest {
    std::string path;
    std::string user_agent;

    friend bool operator==(const SeenRequest&, const SeenRequest&) = default;
};

// The file of that name in a folder of the search path, or empty.
inline std::filesystem::path find_on_search_path(std::string_view name) {
    const char* search = std::getenv("PATH");
    std::string_view rest = search != nullptr ? search : "/usr/bin:/bin";
    while (true) {
        const std::size_t colon = rest.find(':');
        const std::filesystem::path candidate = std::filesystem::path(rest.substr(0, colon)) / name;
        if (!rest.substr(0, colon).empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
        if (colon == std::string_view::npos) return {};
        rest.remove_prefix(colon + 1);
    }
}

// In `folder`: an authority ("ca.pem") and, signed by it, the two server
// certificates with their keys ("address.pem", "localhost.pem" and ".key").
// False with the reason in `error` when the openssl command fails.
inline bool make_test_certificates(const std::filesystem::path& folder, std::string& error) {
    const std::filesystem::path openssl = find_on_search_path("openssl");
    if (openssl.empty()) {
        error = "the openssl command is not installed";
        return false;
    }
    // A configuration of our own, so the system's one changes nothing.
    std::ofstream(folder / "openssl.cnf")
        << "[req]\ndistinguished_name = name\nprompt = no\n[name]\nCN = test\n"
           "[authority]\nbasicConstraints = critical,CA:TRUE\nkeyUsage = critical,keyCertSign,cRLSign\n"
           "subjectKeyIdentifier = hash\n"
           "[address]\nbasicConstraints = CA:FALSE\nsubjectAltName = IP:127.0.0.1\n"
           "extendedKeyUsage = serverAuth\n"
           "[localhost]\nbasicConstraints = CA:FALSE\nsubjectAltName = DNS:localhost\n"
           "extendedKeyUsage = serverAuth\n";
    const std::string config = (folder / "openssl.cnf").string();
    const auto in_folder = [&](const char* name) { return (folder / name).string(); };
    const std::vector<std::string> key = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                          "-nodes"};
    std::vector<std::vector<std::string>> commands;
    std::vector<std::string> authority = {openssl.string(),
                                          "req",
                                          "-x509",
                                          "-config",
                                          config,
                                          "-extensions",
                                          "authority",
                                          "-days",
                                          "2",
                                          "-subj",
                                          "/CN=halvkit test authority"};
    authority.insert(authority.end(), key.begin(), key.end());
    authority.insert(authority.end(), {"-keyout", in_folder("ca.key"), "-out", in_folder("ca.pem")});
    commands.push_back(authority);
    for (const char* name : {"address", "localhost"}) {
        const std::string stem = (folder / name).string();
        std::vector<std::string> request = {
            openssl.string(),
            "req",
            "-new",
            "-config",
            config,
            "-subj",
            std::string("/CN=") + (name == std::string_view("address") ? "127.0.0.1" : "localhost")};
        request.insert(request.end(), key.begin(), key.end());
        request.insert(request.end(), {"-keyout", stem + ".key", "-out", stem + ".csr"});
        commands.push_back(request);
        commands.push_back({openssl.string(), "x509", "-req", "-in", stem + ".csr", "-CA",
                            in_folder("ca.pem"), "-CAkey", in_folder("ca.key"), "-set_serial",
                            name[0] == 'a' ? "2" : "3", "-days", "2", "-extfile", config, "-extensions", name,
                            "-out", stem + ".pem"});
    }
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
    for (const std::vector<std::string>& command : commands) {
        const ChildResult result = run_child(command, environment);
        if (result.exit_code != 0) {
            error = "openssl " + command[1] + " failed: " + result.error;
            return false;
        }
    }
    return true;
}

class HttpsServer {
public:
    // Makes the certificates in `folder` when they are not there yet and
    // starts the server on a free port of 127.0.0.1, serving the files of
    // `root`. Null with the reason in `error` when it cannot start. Sets
    // NO_PROXY, so that a proxy of the environment never sees the traffic.
    static std::unique_ptr<HttpsServer> start(const std::filesystem::path& folder,
                                              const std::filesystem::path& root,
                                              ServerCertificate certificate, std::string& error) {
        ::setenv("NO_PROXY", "127.0.0.1", 1);
        ::setenv("no_proxy", "127.0.0.1", 1);
        if (!std::filesystem::exists(folder / "ca.pem") && !make_test_certificates(folder, error))
            return nullptr;
        const std::string name = certificate == ServerCertificate::address ? "address" : "localhost";
        std::unique_ptr<HttpsServer> server(new HttpsServer);
        server->ca_ = folder / "ca.pem";
        server->log_ = folder / (name + "-requests.log");
        const std::vector<std::string> arguments = {
            "python3", std::string(TAVRO_SOURCE_DIR) + "/tests/halvkit/update/https_server.py",
            "--cert",  (folder / (name + ".pem")).string(),
            "--key",   (folder / (name + ".key")).string(),
            "--root",  root.string(),
            "--log",   server->log_.string()};
        if (!server->spawn(arguments, error) || !server->read_port(error)) return nullptr;
        return server;
    }

    ~HttpsServer() {
        if (input_ >= 0) ::close(input_);
        if (output_ >= 0) ::close(output_);
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    HttpsServer(const HttpsServer&) = delete;
    HttpsServer& operator=(const HttpsServer&) = delete;

    int port() const { return port_; }
    // "https://127.0.0.1:PORT" followed by the path.
    std::string url(std::string_view path) const {
        return "https://127.0.0.1:" + std::to_string(port_) + std::string(path);
    }
    const std::filesystem::path& ca_file() const { return ca_; }

    // Every request so far, in the order they came.
    std::vector<SeenRequest> requests() const {
        std::vector<SeenRequest> seen;
        std::ifstream log(log_);
        for (std::string line; std::getline(log, line);) {
            const std::size_t tab = line.find('\t');
            seen.push_back({line.substr(0, tab), tab == std::string::npos ? "" : line.substr(tab + 1)});
        }
        return seen;
    }

    // Lets every held body go on, now and later.
    void release() const {
        static constexpr char kLine[] = "release\n";
        [[maybe_unused]] const ssize_t sent = ::send(input_, kLine, sizeof kLine - 1, MSG_NOSIGNAL);
    }

private:
    HttpsServer() = default;

    // The script with a socket as its standard input (written to without
    // SIGPIPE) and a pipe as its standard output.
    bool spawn(const std::vector<std::string>& arguments, std::string& error) {
        int input[2];
        int output[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, input) != 0) return false;
        if (::pipe2(output, O_CLOEXEC) != 0) {
            ::close(input[0]);
            ::close(input[1]);
            return false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[1], 0);
        posix_spawn_file_actions_adddup2(&actions, output[1], 1);
        std::vector<char*> argv;
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        const int spawned = ::posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(input[1]);
        ::close(output[1]);
        input_ = input[0];
        output_ = output[0];
        if (spawned != 0) {
            pid_ = 0;
            error = "python3 could not be started: " + std::generic_category().message(spawned);
            return false;
        }
        return true;
    }

    // The script's first line: the port it listens on.
    bool read_port(std::string& error) {
        std::string line;
        while (line.find('\n') == std::string::npos) {
            pollfd readable{output_, POLLIN, 0};
            char buffer[64];
            const ssize_t got =
                ::poll(&readable, 1, 30000) == 1 ? ::read(output_, buffer, sizeof buffer) : -1;
            if (got <= 0) {
                error = "the https server did not start";
                return false;
            }
            line.append(buffer, static_cast<std::size_t>(got));
        }
        port_ = std::atoi(line.c_str());
        if (port_ <= 0) error = "the https server printed no port: " + line;
        return port_ > 0;
    }

    pid_t pid_ = 0;
    int input_ = -1;
    int output_ = -1;
    int port_ = 0;
    std::filesystem::path ca_;
    std::filesystem::path log_;
};

}  // namespace tavro_test
