/*
 * A test version of InputSources whose enabled list and current id the test sets directly, and
 * whose current() and selections() the test reads back to check what the code under it chose.
 */
#pragma once

#include "platform/input_sources.h"

namespace Platform {

// Input sources as the test lists them; records every selection.
class FakeInputSources final : public InputSources
{
public:
    // Always available, so callers that check first go on to use it.
    bool isAvailable() const override { return true; }
    std::optional<InputSource> currentSource() const override;
    QList<InputSource> enabledSources() const override { return m_sources; }
    bool selectSource(const QString &id) override;
    QString usLayoutID() const override { return QStringLiteral("keyboard-us"); }
    QString frameworkName() const override { return QStringLiteral("fake"); }

    // Replaces the whole list, which enabledSources returns as set, in its order.
    void setSources(QList<InputSource> sources) { m_sources = std::move(sources); }
    void setCurrent(const QString &id) { m_current = id; }
    QString current() const { return m_current; }
    QStringList selections() const { return m_selections; }

private:
    QList<InputSource> m_sources;
    QString m_current;
    QStringList m_selections;
};

} // namespace Platform
