#pragma once

#include <sys/prctl.h>
#include <sys/wait.h>

#include <cerrno>

// Whether anything was started from this process, known at once: while the
// object lives this process reaps every orphan among its descendants
// (PR_SET_CHILD_SUBREAPER), so a program started detached (forked twice)
// is its child, running or ended, until reaped. "Nothing started" is then
// a fact to look at, not a wait for a program's trace that a loaded
// machine could delay.
class StartedProcesses {
public:
    StartedProcesses()
    {
        ::prctl(PR_GET_CHILD_SUBREAPER, &m_was);
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    }
    ~StartedProcesses()
    {
        reap();
        ::prctl(PR_SET_CHILD_SUBREAPER, m_was);
    }
    StartedProcesses(const StartedProcesses&) = delete;
    StartedProcesses& operator=(const StartedProcesses&) = delete;

    // Whether this process has a child now, running or ended (not reaped).
    static bool anyChild()
    {
        siginfo_t info{};
        return ::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0;
    }
    // Reaps the children that ended.
    static void reap()
    {
        while (::waitpid(-1, nullptr, WNOHANG) > 0) {
        }
    }

private:
    int m_was = 0;
};
