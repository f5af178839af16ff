#pragma once
// What the benchmarks share: a working folder with a settings file for a
// given number of scrips, and a Worker built on it.

#include <filesystem>
#include <memory>
#include <string>

#include "app/worker.h"

namespace tickora::bench {

class BenchFolder {
public:
    // Settings for `scrips` scrips with all eight fields; the key lines in
    // `extra` take precedence over the defaults.
    BenchFolder(int scrips, const std::string& extra);
    ~BenchFolder();

    std::unique_ptr<Worker> makeWorker() const;
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    std::string outputFolder() const { return (path_ / "out").string() + "/"; }

private:
    std::filesystem::path path_;
};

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
