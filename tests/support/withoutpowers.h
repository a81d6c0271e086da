#pragma once

#include <functional>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvanta::test {

// Runs work in a child process that has given up every capability, so that even root's
// process obeys the permission bits, and returns what work returned (0 to 125); 126 where
// the capabilities could not be given up, -1 where the child did not end normally.
inline int runWithoutPowers(const std::function<int()> &work)
{
    const pid_t child = ::fork();
    if (child == 0) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3]{};
        ::_exit(::syscall(SYS_capset, &header, none) == 0 ? work() : 126);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace orvanta::test
