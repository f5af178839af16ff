#pragma once
// What the benchmarks share: a working folder with a settings file for a
// given number of scrips, and a Worker built on it.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/worker.h"

namespace tickora::bench {

class BenchFolder {
public:
    // Settings for `scrips` scrips with all eight fields; the key lines in
    // `extra` take precedence over the defaults. `name` tells apart the
    // folders of one process.
    BenchFolder(int scrips, const std::string& extra, const std::string& name = {});
    // The same with one scrip per ticker, scrip i's topic named as above.
    BenchFolder(const std::vector<std::string>& tickers, const std::string& extra, const std::string& name = {});
    ~BenchFolder();

    std::unique_ptr<Worker> makeWorker() const;
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    std::string outputFolder() const { return (path_ / "out").string() + "/"; }

private:
    std::filesystem::path path_;
};

// Raises the process's soft limit on open files to at least `files`, as
// far as its hard limit allows; false when that is not far enough.
bool raiseOpenFileLimit(std::size_t files);

// Console output is discarded while it lives.
class QuietConsole {
public:
    QuietConsole();
    ~QuietConsole();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tickora::bench
