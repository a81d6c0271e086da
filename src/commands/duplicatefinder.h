#pragma once

#include "duplicates.h"
#include "treefinder.h"

#include <QHash>

namespace orvanta {

// Finds the duplicates of a tree: every shortcut read once, on several threads, for its
// address and date, then grouped (Duplicates::group) with each group keeping its oldest.
class DuplicateFinder final : public TreeFinder
{
    Q_OBJECT

public:
    // movedTo: where the last link check found addresses moved to (Duplicates::movedAddresses).
    explicit DuplicateFinder(QHash<QString, QString> movedTo = {}, QObject *parent = nullptr);
    ~DuplicateFinder() override;

    void setMovedAddresses(QHash<QString, QString> movedTo) { m_movedTo = std::move(movedTo); }
    // Whether the groups take in the shortcuts only probably the same (Duplicates::group).
    void setWithProbable(bool withProbable) { m_withProbable = withProbable; }

    // After finished(Done): the findings, for the caller to keep, change and act on.
    Duplicates::Findings &findings() { return m_findings; }

protected:
    FindOutcome look(const QString &root) override;

private:
    QHash<QString, QString> m_movedTo;
    bool m_withProbable = false;
    Duplicates::Findings m_findings;
};

} // namespace orvanta
