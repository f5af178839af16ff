#include "platform/sound.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace tickora::platform {

// aplay, when installed, started directly (no shell) with its output
// discarded; a thread of its own collects it when it ends.
void playSoundAsync(const std::string& file) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::string player = "aplay";
    std::string quiet = "-q";
    std::string path = file;
    char* arguments[] = {player.data(), quiet.data(), path.data(), nullptr};
    pid_t child = 0;
    const int failed = posix_spawnp(&child, "aplay", &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed) return;
    std::thread([child] {
        int status = 0;
        waitpid(child, &status, 0);
    }).detach();
}

}  // namespace tickora::platform
