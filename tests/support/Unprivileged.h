#pragma once

#include <QString>

// Permission checks mean nothing to root, and CI runs as root. A test that
// needs an ordinary user's view calls runningAsRoot(); when it is true, it
// re-runs itself through runSelfUnprivileged() and checks the exit code,
// otherwise it runs its body directly.
bool runningAsRoot();

// Runs this test executable again with only the test `fullName`
// ("Suite.Test"), as the unprivileged user nobody. Returns the child's exit
// status (0 = the test passed there), or -1 when it could not be run.
int runSelfUnprivileged(const QString& fullName);

// Called first in main(): when the run was started by runSelfUnprivileged,
// drops to the unprivileged user before anything else happens.
void dropPrivilegesIfAsked();
