/*
 * Forwards folder calls to an inner folder and steps in at four points: binding a subfolder,
 * counting find-data calls, offering columns and reporting a column's default state. A caller
 * binds down from the wrapped root, and each bound folder gets a copy of the same options, so one
 * counter gathers the calls of the whole tree. Column calls go through columns() first: a non-null
 * answer means the inner folder has columns, which getDetailsOf and getDefaultColumnState then use
 * without checking.
 */
#pragma once

#include "platform/namespace/ShellFolder.h"

#include <atomic>
#include <memory>

// A folder that passes every question to the namespace's own folder and
// changes one thing: it offers no details (`hideDetails`), or it marks some
// columns as not shown by default (`hiddenColumns` bits). It counts the
// find-data questions it passes on. Folders bound below it are wrapped too,
// so an engine whose desktop is wrapped sees every folder this way.
class WrappedFolder final : public platform::ShellFolder, public platform::ShellColumns,
                            public std::enable_shared_from_this<WrappedFolder> {
public:
    struct Options {
        bool hideDetails = false;
        unsigned hiddenColumns = 0;
        // Copies of an Options share this counter, so a test that keeps its own copy can read the
        // total of every folder bound below. Separately built Options count apart. It must not be
        // null, since getFindData dereferences it unchecked.
        std::shared_ptr<std::atomic<int>> findDataCalls = std::make_shared<std::atomic<int>>(0);
    };

    WrappedFolder(std::shared_ptr<platform::ShellFolder> inner, Options options)
        : m_inner(std::move(inner)), m_options(std::move(options))
    {
    }

    const platform::IdList* absoluteIdList() const override { return m_inner->absoluteIdList(); }
    QByteArray fileSystemPath() const override { return m_inner->fileSystemPath(); }
    platform::HRESULT parseDisplayName(const QString& name, platform::IdListPtr& out) const override
    {
        return m_inner->parseDisplayName(name, out);
    }
    platform::HRESULT enumObjects(platform::SHCONTF flags, std::unique_ptr<platform::IdEnumerator>& out) const override
    {
        return m_inner->enumObjects(flags, out);
    }
    platform::HRESULT bindToObject(const platform::IdList* relative, std::shared_ptr<platform::ShellFolder>& out) const override
    {
        std::shared_ptr<platform::ShellFolder> bound;
        const platform::HRESULT hr = m_inner->bindToObject(relative, bound);
        // `out` is written whatever the result: null when the inner folder bound nothing, so a
        // failed bind never yields a wrapper around null.
        out = bound ? std::make_shared<WrappedFolder>(bound, m_options) : nullptr;
        return hr;
    }
    platform::HRESULT compareIds(int column, const platform::IdList* a, const platform::IdList* b) const override
    {
        return m_inner->compareIds(column, a, b);
    }
    platform::HRESULT getAttributesOf(std::span<const platform::IdList* const> items, platform::SFGAOF& inOut) const override
    {
        return m_inner->getAttributesOf(items, inOut);
    }
    platform::HRESULT getDisplayNameOf(const platform::IdList* item, platform::SHGDNF flags, QString& name) const override
    {
        return m_inner->getDisplayNameOf(item, flags, name);
    }
    platform::HRESULT setNameOf(const platform::IdList* item, const QString& name, platform::SHGDNF flags,
                                platform::IdListPtr* newItem) const override
    {
        return m_inner->setNameOf(item, name, flags, newItem);
    }
    bool fileNameOf(const platform::IdList* item, QByteArray& name) const override { return m_inner->fileNameOf(item, name); }
    bool contentPathOf(const platform::IdList* item, QByteArray& path) const override
    {
        return m_inner->contentPathOf(item, path);
    }
    platform::HRESULT getFindData(const platform::IdList* item, platform::FindData& out) const override
    {
        // Counted before the call is passed on, so questions that fail count too; getFileInfo is
        // not counted.
        ++*m_options.findDataCalls;
        return m_inner->getFindData(item, out);
    }
    platform::HRESULT getFileInfo(const platform::IdList* item, platform::SHGFIF flags, platform::ItemFileInfo& out) const override
    {
        return m_inner->getFileInfo(item, flags, out);
    }
    const platform::ShellColumns* columns() const override
    {
        // Hands out this wrapper, not the inner columns, because otherwise callers would bypass
        // the changed default states below.
        return m_options.hideDetails || !m_inner->columns() ? nullptr : this;
    }
    platform::HRESULT getDetailsOf(const platform::IdList* item, int column, platform::ShellDetails& out) const override
    {
        return m_inner->columns()->getDetailsOf(item, column, out);
    }
    platform::HRESULT getDefaultColumnState(int column, platform::SHCOLSTATEF& state) const override
    {
        const platform::HRESULT hr = m_inner->columns()->getDefaultColumnState(column, state);
        // The range check keeps the shift defined; columns from 32 up pass through unchanged. The
        // two ways of not showing a column alternate: with hiddenColumns = 6, column 1 loses its
        // on-by-default bit, while column 2 gains the hidden bit and keeps its others.
        if (column >= 0 && column < 32 && (m_options.hiddenColumns & (1u << column)))
            state = (column % 2) ? (state & ~platform::SHCOLSTATE_ONBYDEFAULT) : (state | platform::SHCOLSTATE_HIDDEN);
        return hr;
    }

private:
    std::shared_ptr<platform::ShellFolder> m_inner;
    Options m_options;
};
