/*
 * Judges and reads small files whole through POSIX calls, handing every failure back as a phrase.
 * The path check asks stat alone; the reading function opens first and then runs the same type and
 * size test on the descriptor, so the verdict concerns the very file it goes on to read. An empty
 * phrase means that nothing is wrong.
 */
#include "engine/core/SmallFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace engine {
namespace {

// Speaks in MiB only when the limit divides evenly: 4194304 gives "4 MiB", 5000 gives "5000
// bytes".
std::string tooLarge(std::uintmax_t limit) {
    return limit % (1u << 20) == 0 ? "is larger than " + std::to_string(limit >> 20) + " MiB"
                                   : "is larger than " + std::to_string(limit) + " bytes";
}

std::string whatIsWrong(const struct stat& info, std::uintmax_t limit) {
    if (!S_ISREG(info.st_mode)) return "is not a regular file";
    if (static_cast<std::uintmax_t>(info.st_size) > limit) return tooLarge(limit);
    return {};
}

// Non-blocking, so that opening a FIFO returns at once and fstat can refuse it.
int openForReading(const std::string& path, std::string& problem) {
    // O_NOCTTY keeps a terminal named as the path from becoming the process's controlling
    // terminal.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) problem = std::string("cannot be opened: ") + std::strerror(errno);
    return fd;
}

}  // namespace

std::string smallFileProblem(const std::string& path, std::uintmax_t limit) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::string("cannot be opened: ") + std::strerror(errno);
    return whatIsWrong(info, limit);
}

std::optional<std::string> readSmallFile(const std::string& path, std::string& problem, std::uintmax_t limit) {
    problem.clear();
    const int fd = openForReading(path, problem);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0) problem = std::string("cannot be read: ") + std::strerror(errno);
    else problem = whatIsWrong(info, limit);
    std::string text;
    if (problem.empty()) {
        char buffer[64 * 1024];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            // A signal interrupted the call before any byte arrived, so it is simply repeated.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                problem = std::string("cannot be read: ") + std::strerror(errno);
                break;
            }
            if (n == 0) break;
            // Tested before the append, so text stays within the limit; a file of exactly limit
            // bytes passes.
            if (text.size() + static_cast<std::uintmax_t>(n) > limit) {
                problem = tooLarge(limit);
                break;
            }
            text.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    // A failure midway drops the part already read.
    if (!problem.empty()) return std::nullopt;
    return text;
}

}  // namespace engine
