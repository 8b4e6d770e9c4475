#pragma once

#include "platform/widgets/TreeControl.h"

// Scopes the tree pane's code holds while it changes many nodes.
namespace treepane {

// Suspends drawing of the control for a scope.
class UpdateGuard {
public:
    explicit UpdateGuard(platform::TreeControl& control)
        : m_control(control)
    {
        m_control.beginUpdate();
    }
    ~UpdateGuard() { m_control.endUpdate(); }
    UpdateGuard(const UpdateGuard&) = delete;
    UpdateGuard& operator=(const UpdateGuard&) = delete;

private:
    platform::TreeControl& m_control;
};

// Restores a flag on every way out of a scope.
class FlagScope {
public:
    FlagScope(bool& flag, bool value)
        : m_flag(flag)
        , m_saved(flag)
    {
        m_flag = value;
    }
    ~FlagScope() { m_flag = m_saved; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& m_flag;
    bool m_saved;
};

} // namespace treepane
