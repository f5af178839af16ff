#pragma once
// A file's permissions as the program meets them, even in a test run as
// root: while it lives, the calling thread, and every thread it starts,
// gives up root's power to pass over them (Linux capabilities are held per
// thread). Without that power nothing changes.

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tickora::testing {

class FilePermissionsHeld {
public:
    FilePermissionsHeld() {
        capget(saved_);
        __user_cap_data_struct held[2] = {saved_[0], saved_[1]};
        held[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        capset(held);
    }
    ~FilePermissionsHeld() { capset(saved_); }
    FilePermissionsHeld(const FilePermissionsHeld&) = delete;
    FilePermissionsHeld& operator=(const FilePermissionsHeld&) = delete;

private:
    static void capget(__user_cap_data_struct (&data)[2]) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        syscall(SYS_capget, &header, data);
    }
    static void capset(__user_cap_data_struct (&data)[2]) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        syscall(SYS_capset, &header, data);
    }

    __user_cap_data_struct saved_[2] = {};
};

}  // namespace tickora::testing
