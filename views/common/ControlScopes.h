#pragma once

// Scopes the panes hold while they change many items or nodes.
namespace panes {

// Suspends drawing of a list or tree control for a scope, so a failure
// part-way through still lets its views draw again.
template <class Control>
class UpdateGuard {
public:
    explicit UpdateGuard(Control& control)
        : m_control(control)
    {
        m_control.beginUpdate();
    }
    ~UpdateGuard() { m_control.endUpdate(); }
    UpdateGuard(const UpdateGuard&) = delete;
    UpdateGuard& operator=(const UpdateGuard&) = delete;

private:
    Control& m_control;
};

// Sets a flag for a scope and restores it on every way out.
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

} // namespace panes
