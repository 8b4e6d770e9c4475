#pragma once

#include "shell/ShellGlobals.h"
#include "tests/platform/namespace/NamespaceTree.h"

#include <gtest/gtest.h>

// The engine started on a temporary world (see NamespaceTree).
class EngineTest : public ::testing::Test {
protected:
    QString path(const QString& relative = {}) const { return world.tree.path(relative); }

    NamespaceTree world;
    ShellEngine engine{world.places()};
};
