#pragma once

// Runs one of the program's command-line tools as a user runs it.

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "TempFolder.h"

struct ToolRun {
    int status = -1; // the exit status; -1 when the tool did not exit
    std::string out;
    std::string errors;
};

inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs `program` with `arguments`, its output and errors gathered in files of
// `logs`; a positive `fileSizeLimit` (bytes) is set in the child, with SIGXFSZ
// ignored so that a write past it fails as on a full disk instead of killing
// the program. `environment` adds or replaces variables in the child's
// environment. No shell is involved: arguments reach the program as they are.
inline ToolRun RunTool(const std::string& program, const std::vector<std::string>& arguments,
                       const TempFolder& logs, long fileSizeLimit = 0,
                       const std::vector<std::pair<std::string, std::string>>& environment = {})
{
    const std::string out = logs / "stdout.txt";
    const std::string err = logs / "stderr.txt";
    std::vector<std::string> args = {program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(outFd, STDOUT_FILENO);
        ::dup2(errFd, STDERR_FILENO);
        for (const auto& [name, value] : environment)
            ::setenv(name.c_str(), value.c_str(), 1);
        if (fileSizeLimit > 0) {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{static_cast<rlim_t>(fileSizeLimit),
                               static_cast<rlim_t>(fileSizeLimit)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int raw = 0;
    ::waitpid(pid, &raw, 0);
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadText(out), ReadText(err)};
}
