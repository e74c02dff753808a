// tool_file.cpp -- whole-file reads, and writes through a temporary file
#include "tools/common/tool_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "tools/common/tool_error.h"

namespace {

std::string cannot_write(const std::string& path) {
    return tool_error_text(path, 0, 0, "cannot write the file: " + tool_system_reason());
}

// The temporary name sits in the target's folder, so the rename never crosses
// file systems; the process id keeps two builds of one tree apart.
std::string temporary_name(const std::string& path) { return path + ".tmp-" + std::to_string(::getpid()); }

// Writes the whole of bytes to a new file. On failure the file is gone and
// errno holds the reason of the call that failed.
bool write_new(const std::string& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    std::size_t done = 0;
    bool ok = true;
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            ok = false;
        else
            done += static_cast<std::size_t>(n);
    }
    // a full disk may only show when the file is closed
    if (::close(fd) != 0) ok = false;
    if (!ok) {
        const int reason = errno;
        ::unlink(path.c_str());
        errno = reason;
    }
    return ok;
}

}  // namespace

bool tool_file_read(const std::string& path, std::string& bytes, std::string& reason) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        reason = "cannot read the file: " + tool_system_reason();
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        reason = "is a folder, not a file";
        return false;
    }
    bytes.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            reason = "cannot read the file: " + tool_system_reason();
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

bool tool_file_write(const std::string& path, std::string_view bytes, std::string& error) {
    return tool_file_write_all({{path, bytes}}, error);
}

bool tool_file_write_all(const std::vector<std::pair<std::string, std::string_view>>& files,
                         std::string& error) {
    std::vector<std::string> written;  // temporary files in place so far
    auto give_up = [&](const std::string& path) {
        error = cannot_write(path);  // before the clean-up touches errno
        for (const std::string& temporary : written) ::unlink(temporary.c_str());
        return false;
    };
    for (const auto& [path, bytes] : files) {
        const std::string temporary = temporary_name(path);
        if (!write_new(temporary, bytes)) return give_up(path);
        written.push_back(temporary);
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (std::rename(written[i].c_str(), files[i].first.c_str()) != 0) {
            // the files renamed already are new and whole; the rest stay old
            written.erase(written.begin(), written.begin() + static_cast<std::ptrdiff_t>(i));
            return give_up(files[i].first);
        }
    }
    return true;
}
