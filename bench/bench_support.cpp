#include "bench/bench_support.h"

#include <fstream>
#include <sys/resource.h>
#include <unistd.h>

#include "base/console.h"

namespace tickora::bench {

namespace {

std::vector<std::string> plainTickers(int scrips) {
    std::vector<std::string> tickers;
    // Appended, not `"S" + std::to_string(i)`: g++ 12 warns wrongly of an
    // overlapping copy in that form when optimising (-Wrestrict).
    for (int i = 0; i < scrips; ++i) tickers.emplace_back("S").append(std::to_string(i));
    return tickers;
}

}  // namespace

BenchFolder::BenchFolder(int scrips, const std::string& extra, const std::string& name)
    : BenchFolder(plainTickers(scrips), extra, name) {}

BenchFolder::BenchFolder(const std::vector<std::string>& tickers, const std::string& extra, const std::string& name) {
    path_ = std::filesystem::temp_directory_path() / ("tickora-bench-" + std::to_string(::getpid()) + name);
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
    std::ofstream ini(file("Tickora.ini"));
    // The first occurrence of a key counts, so `extra` overrides the defaults.
    ini << "[Tickora]\n" << extra << "RefreshPeriod=1000\nCSVFolderPath=" << outputFolder() << "\n";
    for (std::size_t i = 0; i < tickers.size(); ++i) {
        ini << "Scrip" << i + 1 << "=S" << i << "-EQ;" << tickers[i] << ";LTP;LTT;VTT;OI;1;BID;ASK;BQ;AQ\n";
    }
}

BenchFolder::~BenchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::unique_ptr<Worker> BenchFolder::makeWorker() const {
    return std::make_unique<Worker>(SettingsFile(file("Tickora.ini")));
}

bool raiseOpenFileLimit(std::size_t files) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
    if (limit.rlim_cur >= files) return true;
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < files) return false;
    limit.rlim_cur = files;
    return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

struct QuietConsole::Impl {
    ConsoleRedirect redirect{[](std::string_view) {}};
};

QuietConsole::QuietConsole() : impl_(std::make_unique<Impl>()) {}
QuietConsole::~QuietConsole() = default;

}  // namespace tickora::bench
